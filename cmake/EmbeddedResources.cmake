# Read-only text resources packaged into a library: one assembler stub per file
# (.incbin keeps the bytes out of the source tree) and one generated registry
# that maps each resource name to its bytes.

set(NORVANTA_RESOURCE_TEMPLATE_DIR ${CMAKE_CURRENT_LIST_DIR})

# norvanta_embed_resources(<target> <registry-function> [NAMESPACE <ns>] NAMES <name>... FILES <path>...)
# NAMES and FILES pair up in order. Generated files may be listed: the stub
# depends on the file, so it is re-assembled when the file changes.
function(norvanta_embed_resources target registry)
  cmake_parse_arguments(R "" "NAMESPACE" "NAMES;FILES" ${ARGN})
  if(NOT R_NAMESPACE)
    set(R_NAMESPACE vastrel)
  endif()
  list(LENGTH R_NAMES n_names)
  list(LENGTH R_FILES n_files)
  if(NOT n_names EQUAL n_files)
    message(FATAL_ERROR "norvanta_embed_resources: ${n_names} names but ${n_files} files")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  file(MAKE_DIRECTORY ${out_dir})
  set(declarations "")
  set(entries "")
  set(stubs)
  if(n_names GREATER 0)
    math(EXPR last "${n_names} - 1")
    foreach(i RANGE ${last})
      list(GET R_NAMES ${i} name)
      list(GET R_FILES ${i} path)
      set(sym "${registry}_${i}")
      set(stub ${out_dir}/res_${i}.S)
      file(CONFIGURE OUTPUT ${stub} CONTENT
"    .section .rodata.${sym},\"a\"
    .balign 16
    .globl ${sym}_begin
    .hidden ${sym}_begin
${sym}_begin:
    .incbin \"${path}\"
    .globl ${sym}_end
    .hidden ${sym}_end
${sym}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
" @ONLY)
      set_source_files_properties(${stub} PROPERTIES OBJECT_DEPENDS ${path})
      list(APPEND stubs ${stub})
      string(APPEND declarations "extern const char ${sym}_begin[];\nextern const char ${sym}_end[];\n")
      string(APPEND entries "    {\"${name}\", ${sym}_begin, ${sym}_end},\n")
    endforeach()
  endif()
  set(registry_cpp ${out_dir}/${registry}.cpp)
  file(CONFIGURE OUTPUT ${registry_cpp} CONTENT
"// Generated: the packaged resources of ${target}.
#include \"platform/EmbeddedResource.h\"

extern \"C\" {
${declarations}}

namespace ${R_NAMESPACE} {
namespace {
const platform::EmbeddedResourceEntry kEntries[] = {
${entries}    {nullptr, nullptr, nullptr},
};
}  // namespace

std::span<const platform::EmbeddedResourceEntry> ${registry}() {
  return {kEntries, sizeof(kEntries) / sizeof(kEntries[0]) - 1};
}
}  // namespace ${R_NAMESPACE}
" @ONLY)
  target_sources(${target} PRIVATE ${stubs} ${registry_cpp})
endfunction()
