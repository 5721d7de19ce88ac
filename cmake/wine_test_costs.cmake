# Read by ctest after the Wine test list: the long cases (each plays every capture) start
# first, so the shards share them out instead of one shard ending the run with them.
foreach(test IN LISTS wine_tests_TESTS)
  if(test MATCHES "^Values/OptionSweep\\.")
    set_tests_properties("${test}" PROPERTIES COST 100)
  endif()
endforeach()
