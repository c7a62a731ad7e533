# The import readers.
include(${CMAKE_SOURCE_DIR}/fuzz/ImportReaders.cmake)
