# The application's import readers with the helpers they call, instrumented here (the import fuzz targets share it).
target_sources(${target} PRIVATE
  ${CMAKE_SOURCE_DIR}/NorvantaIME/Setup/ImportFileReader.cpp
  ${CMAKE_SOURCE_DIR}/NorvantaIME/Setup/GoogleUserDictionary.cpp
  ${CMAKE_SOURCE_DIR}/NorvantaIME/Setup/TextReplacementsReader.cpp
  ${CMAKE_SOURCE_DIR}/NorvantaIME/Settings/ReadingNormalization.cpp
  ${CMAKE_SOURCE_DIR}/platform/Utf.cpp)
if(NOT TARGET fuzz_import_libs)
  pkg_check_modules(FUZZ_PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
  find_package(SQLite3 REQUIRED)
  add_library(fuzz_import_libs INTERFACE)
  target_link_libraries(fuzz_import_libs INTERFACE PkgConfig::FUZZ_PLIST SQLite::SQLite3 PkgConfig::ICU ConverterUtils)
endif()
target_link_libraries(${target} PRIVATE fuzz_import_libs)
