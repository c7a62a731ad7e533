# The engine itself.
target_link_libraries(${target} PRIVATE KanaKanjiEngine)
