# Regression-test blocks and chains for the unit tests, the test tools and the fuzz targets
# (a fuzz-only build includes this without the unit tests).

# Regression-test blocks: built, mined and signed.
add_library(zelq_test_regtestblocks STATIC ${CMAKE_CURRENT_LIST_DIR}/regtestblocks.cpp)
target_link_libraries(zelq_test_regtestblocks PUBLIC zelq_chain zelq_consensus)

# A regression-test chain in the process-wide chain state, in memory or on disk.
add_library(zelq_test_regtestchain STATIC ${CMAKE_CURRENT_LIST_DIR}/regtestchain.cpp)
target_link_libraries(zelq_test_regtestchain PUBLIC zelq_test_regtestblocks zelq_validation GTest::gtest)
