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
