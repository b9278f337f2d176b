# How the build is kept quick: the linker, the form of the debug information and the
# precompiled headers. Each choice falls back to the compiler's defaults where the tool is
# missing, and says so once in the configure output.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Linker: mold, else lld (Debian's lld package), else the default one.
option(SNAPORA_FAST_LINKER "Link with mold or lld when one is installed" ON)
if(SNAPORA_FAST_LINKER)
  set(SNAPORA_LINKER "")
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" SNAPORA_LINKER_${linker})
    if(SNAPORA_LINKER_${linker})
      set(SNAPORA_LINKER ${linker})
      break()
    endif()
  endforeach()
  if(SNAPORA_LINKER)
    add_link_options(-fuse-ld=${SNAPORA_LINKER})
    message(STATUS "Linking with ${SNAPORA_LINKER}")
  else()
    message(STATUS "Neither mold nor lld is installed: linking with the default linker (slower)")
  endif()
endif()

# Debug information in optimised builds is line tables only (-g1): a crash's or a sanitizer's
# stack, a profile and a debugger's breakpoints keep their functions, files and lines, while the
# compiler writes a fraction of what -g writes (most of an -O2 function's locals are optimised
# out anyway). -DSNAPORA_FULL_DEBUG_INFO=ON keeps -g everywhere; the Debug build always does.
option(SNAPORA_FULL_DEBUG_INFO "Full debug information (-g) in optimised builds" OFF)
if(CMAKE_BUILD_TYPE MATCHES "Deb" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT SNAPORA_FULL_DEBUG_INFO)
  add_compile_options(-g1)
endif()

# Debug information: split into .dwo files beside the objects, so objects, libraries and
# executables carry only a skeleton. Compiling writes less, linking reads less, and a test
# executable is a fraction of its size; debuggers find the .dwo files in the build folder.
if(CMAKE_BUILD_TYPE MATCHES "Deb")
  check_cxx_compiler_flag(-gsplit-dwarf SNAPORA_SPLIT_DWARF)
  if(SNAPORA_SPLIT_DWARF)
    add_compile_options(-gsplit-dwarf)
    # The compiler's name tables for the split information are half of a skeleton executable;
    # lld and mold read them into one .gdb_index (which debuggers want anyway) and drop them.
    if(SNAPORA_LINKER)
      add_link_options(-Wl,--gdb-index)
    endif()
  else()
    message(STATUS "The compiler has no -gsplit-dwarf: debug information stays in the executables")
  endif()
  # What stays in an executable (line tables, the addresses of the split information) is
  # written compressed: a third of its size, read as it is by debuggers, profilers and addr2line.
  check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" SNAPORA_COMPRESS_DEBUG_SECTIONS)
  if(SNAPORA_COMPRESS_DEBUG_SECTIONS)
    add_link_options(-Wl,--compress-debug-sections=zlib)
  endif()
endif()

# Precompiled headers for the libraries and the test executables (snapora_precompile below).
option(SNAPORA_PCH "Precompile the most-included headers" ON)
if(SNAPORA_PCH AND NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(STATUS "Precompiled headers are used with GCC and Clang only: building without them")
  set(SNAPORA_PCH OFF)
endif()

# The standard headers that most sources use, precompiled with the project's own headers.
set(SNAPORA_PCH_STD_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem> <functional> <map>
  <memory> <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map> <utility>
  <vector>)

# snapora_precompile(TARGET HEADER...): TARGET precompiles the standard headers above and the
# given ones (project headers in quotes: [["platform/foundation/Log.h"]]). Only headers that change rarely belong here: a change to one recompiles the target.
function(snapora_precompile target)
  if(SNAPORA_PCH)
    # C++ sources only: the libraries hold generated C sources too.
    set(headers "")
    foreach(header ${SNAPORA_PCH_STD_HEADERS} ${ARGN})
      string(REPLACE ">" "$<ANGLE-R>" header "${header}")
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# Unity builds: the sources of the big libraries, the app and each test executable are compiled in
# batches of SNAPORA_UNITY_BATCH_SIZE files of one folder, so the headers, the inline functions and
# the templates they share are parsed and compiled once per batch instead of once per file. A
# batch never crosses a folder, so a file added to one folder regroups only that folder's batches.
# Files in one batch share one translation unit: names local to a file (anonymous namespaces,
# static functions, file-scope using-declarations) must differ between the files of a folder.
# A batch's files are not its main file, so GCC warns (-Wsubobject-linkage) about a class with
# external linkage that derives from, or holds, a type of an anonymous namespace: a test file's
# fixtures, from which the TEST_F classes derive, are in a namespace named after the file
# (tests/beauty/BeautyEngineTest.cpp: beauty_engine_test), followed by a using-directive.
# -DSNAPORA_UNITY=OFF compiles every source on its own (quicker to rebuild after editing one file).
option(SNAPORA_UNITY "Compile sources in batches of one folder (unity build)" ON)
set(SNAPORA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources of one folder compiled together in a unity build")

# The sources that a unity build compiles on their own (cmake/UnityAlone.txt, one path a line
# from the source folder): each defines a file-local name that an earlier source of its batch
# defines too. Renaming the name takes a source off the list.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/UnityAlone.txt SNAPORA_UNITY_ALONE REGEX "^[^#]")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/UnityAlone.txt)

# snapora_unity(TARGET): TARGET's C++ sources are compiled in batches of one folder each. Sources
# with their own compile definitions, options or include folders stay on their own (CMake's rule),
# as do those on the list above. A source's batch is counted from its place among all of its
# folder's sources, so taking one out of the batches moves no other.
function(snapora_unity target)
  if(NOT SNAPORA_UNITY OR SNAPORA_UNITY_BATCH_SIZE LESS 2)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${target_dir})
    # Generated sources (in the build folder) stay on their own.
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      continue()
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    file(RELATIVE_PATH folder_name ${CMAKE_SOURCE_DIR} ${folder})
    file(RELATIVE_PATH source_name ${CMAKE_SOURCE_DIR} ${path})
    string(MAKE_C_IDENTIFIER "${folder_name}" folder_id)
    if(NOT DEFINED count_${folder_id})
      set(count_${folder_id} 0)
    endif()
    math(EXPR batch "${count_${folder_id}} / ${SNAPORA_UNITY_BATCH_SIZE}")
    math(EXPR count_${folder_id} "${count_${folder_id}} + 1")
    get_source_file_property(own_definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(own_options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    get_source_file_property(own_includes ${source} TARGET_DIRECTORY ${target} INCLUDE_DIRECTORIES)
    if(own_definitions OR own_options OR own_includes OR source_name IN_LIST SNAPORA_UNITY_ALONE)
      continue()
    endif()
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${folder_id}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
