# The build's folders leave no trace in what it writes: the debug information (and with it
# the build ID, which hashes it) and __FILE__ name the sources relative to the source tree,
# so that two builds of the same sources in different folders give the same binaries and
# package. A build folder inside the tree is named relative to it by the same map.
set(tovarin_prefix_maps "${PROJECT_SOURCE_DIR}=.")
file(RELATIVE_PATH tovarin_binary_in_source ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(tovarin_binary_in_source MATCHES "^\\.\\.(/|$)")
  # A build folder elsewhere: called "build". Of several maps that match a path the compiler
  # takes the last, so the longer folder (the one inside the other, if either is) comes last.
  string(LENGTH "${PROJECT_SOURCE_DIR}" tovarin_source_length)
  string(LENGTH "${PROJECT_BINARY_DIR}" tovarin_binary_length)
  if(tovarin_binary_length GREATER tovarin_source_length)
    list(APPEND tovarin_prefix_maps "${PROJECT_BINARY_DIR}=build")
  else()
    list(PREPEND tovarin_prefix_maps "${PROJECT_BINARY_DIR}=build")
  endif()
endif()
foreach(map ${tovarin_prefix_maps})
  add_compile_options("-ffile-prefix-map=${map}")
endforeach()
