# The exported functions themselves, over the instrumented core.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/core/session/Exports.cpp)
