# Release builds on Linux get the hardening a Debian package is built with (what
# dpkg-buildflags gives with hardening=+all): fortified libc calls, stack protector,
# format checks, full RELRO with immediate binding, position-independent executables.
# Debug and sanitizer builds are left as they are: fortification needs optimisation, and the
# sanitizers bring checks of their own.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TOVARIN_SANITIZE)
  set(tovarin_release_configs "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options(
    "$<${tovarin_release_configs}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    "$<${tovarin_release_configs}:-fstack-protector-strong>"
    "$<${tovarin_release_configs}:-Wformat;-Werror=format-security>")
  add_link_options("$<${tovarin_release_configs}:LINKER:-z,relro;LINKER:-z,now>")

  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
