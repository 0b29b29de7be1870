# The library and the programs parse bytes from a device and from files: every build
# but a debugging one gets the protections a distribution builds such programs with.
# TORV_HARDENED tells the checks whether to expect them; TORV_FORTIFIED whether the
# fortified C library calls are in too: AddressSanitizer, in the sanitizer and fuzzing
# builds, checks those calls itself and only where they are not fortified.
include(CheckPIESupported)
check_pie_supported()

if(CMAKE_BUILD_TYPE STREQUAL Debug)
  set(TORV_HARDENED OFF)
  set(TORV_FORTIFIED OFF)
  return()
endif()
set(TORV_HARDENED ON)

# Level 3 also checks buffers whose size is only known at run time.
if((CMAKE_CXX_COMPILER_ID STREQUAL GNU AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
   OR (CMAKE_CXX_COMPILER_ID STREQUAL Clang AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12))
  set(fortify_level 3)
else()
  set(fortify_level 2)
endif()
if(TORV_SANITIZE OR TORV_FUZZ)
  set(TORV_FORTIFIED OFF)
else()
  set(TORV_FORTIFIED ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${fortify_level})
endif()

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  add_compile_options(-fcf-protection)
endif()
add_link_options(-Wl,-z,relro,-z,now)
