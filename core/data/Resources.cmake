# The large word lists are generated at build time from Debian data (scowl, edict,
# unicode-cldr-core, mecab-ipadic) into the build tree; only the generators are committed.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(vastrel_generators ${CMAKE_CURRENT_SOURCE_DIR}/data/generators)
set(vastrel_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated-lists)
set(vastrel_edict_lists readings.txt translations.txt loanwords.txt meanings.txt emoji-cldr.txt)
set(vastrel_edict_outputs)
foreach(n ${vastrel_edict_lists})
  list(APPEND vastrel_edict_outputs ${vastrel_generated_dir}/${n})
endforeach()

if(NORVANTA_REUSE_DATA_FROM)
  # The same generators over the same Debian data: the other tree's lists are these lists.
  # The English list takes a second to make, so it is always made from this tree's generator.
  set(vastrel_reused)
  foreach(n ${vastrel_edict_lists})
    list(APPEND vastrel_reused ${NORVANTA_REUSE_DATA_FROM}/core/generated-lists/${n})
  endforeach()
  add_custom_command(
    OUTPUT ${vastrel_edict_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vastrel_generated_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${vastrel_reused} ${vastrel_generated_dir}
    DEPENDS ${vastrel_reused}
    COMMENT "Copying the generated word lists from ${NORVANTA_REUSE_DATA_FROM}"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${vastrel_edict_outputs}
    COMMAND ${Python3_EXECUTABLE} ${vastrel_generators}/generate_edict_lists.py --out ${vastrel_generated_dir}
    DEPENDS ${vastrel_generators}/generate_edict_lists.py ${vastrel_generators}/edictlib.py
            /usr/share/edict/edict
            /usr/share/unicode/cldr/common/annotations/ja.xml
            /usr/share/unicode/cldr/common/annotationsDerived/ja.xml
    COMMENT "Generating word lists from edict and CLDR"
    VERBATIM)
endif()

add_custom_command(
  OUTPUT ${vastrel_generated_dir}/english-words.txt
  COMMAND ${Python3_EXECUTABLE} ${vastrel_generators}/generate_english_words.py
          --out ${vastrel_generated_dir}/english-words.txt
  DEPENDS ${vastrel_generators}/generate_english_words.py
          /usr/share/dict/scowl/english-words.35 /usr/share/dict/scowl/american-words.35
          /usr/share/dict/scowl/british-words.35 /usr/share/dict/scowl/british_z-words.35
  COMMENT "Generating english-words.txt from SCOWL"
  VERBATIM)

set(vastrel_scowl_rare)
foreach(kind english american british british_z)
  foreach(size 10 20 35 40 50 55 60)
    list(APPEND vastrel_scowl_rare /usr/share/dict/scowl/${kind}-words.${size})
  endforeach()
endforeach()
add_custom_command(
  OUTPUT ${vastrel_generated_dir}/english-words-rare.txt
  COMMAND ${Python3_EXECUTABLE} ${vastrel_generators}/generate_english_words.py --tier rare
          --out ${vastrel_generated_dir}/english-words-rare.txt
  DEPENDS ${vastrel_generators}/generate_english_words.py ${vastrel_scowl_rare}
  COMMENT "Generating english-words-rare.txt from SCOWL"
  VERBATIM)

set(vastrel_generated_files ${vastrel_edict_outputs} ${vastrel_generated_dir}/english-words.txt
    ${vastrel_generated_dir}/english-words-rare.txt)
add_custom_target(VastrelGeneratedLists DEPENDS ${vastrel_generated_files})
add_dependencies(VastrelCore VastrelGeneratedLists)

foreach(f ${vastrel_generated_files})
  get_filename_component(n ${f} NAME)
  list(APPEND VASTREL_RESOURCE_NAMES "Vastrel.dictionaries.${n}")
  list(APPEND VASTREL_RESOURCE_FILES ${f})
endforeach()

if(NORVANTA_BUILD_TESTS)
  # Generating again must give the same bytes as the lists the library packages.
  add_test(NAME VastrelGeneratedListsAreDeterministic
           COMMAND ${Python3_EXECUTABLE} ${vastrel_generators}/check_deterministic.py
                   --built ${vastrel_generated_dir})
  set_tests_properties(VastrelGeneratedListsAreDeterministic PROPERTIES TIMEOUT 300)
endif()
