# Checks that the shared library defines exactly the 26 vastrel_ functions of the C
# interface and no other dynamic symbol. Run with -DLIB=<library> -DHEADER=<vastrel.h>.
set(expected
  vastrel_auto_dictionary_entries vastrel_auto_dictionary_forget vastrel_builtin_phrases
  vastrel_commit vastrel_create vastrel_data_directory vastrel_destroy vastrel_flip_language
  vastrel_free vastrel_handle_key vastrel_import_vastrel vastrel_import_vastrel_once vastrel_init
  vastrel_init_auto_dictionary vastrel_init_learning vastrel_init_mozc vastrel_reload_settings
  vastrel_report_url vastrel_reset_conversion_learning vastrel_role_key vastrel_select_candidate
  vastrel_set_app_kind vastrel_set_can_delete vastrel_set_code_input vastrel_set_code_japanese
  vastrel_set_direct)

execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(found)
foreach(line ${lines})
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " f "${found}")
  message(FATAL_ERROR "dynamic symbols of ${LIB} differ from the C interface:\n  ${f}")
endif()

file(READ ${HEADER} header)
foreach(name ${expected})
  if(NOT header MATCHES "VASTREL_EXPORT[^;]*[ *]${name}\\(")
    message(FATAL_ERROR "${name} is not declared in ${HEADER}")
  endif()
endforeach()
list(LENGTH found count)
message(STATUS "${count} exports, all declared")
