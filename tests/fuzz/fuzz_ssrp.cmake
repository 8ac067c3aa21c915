# SSRP reply parser (server discovery); seeds in seeds/ssrp.
alloc_add_fuzzer(fuzz_ssrp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ssrp.cpp
                 LIBS ServerDiscovery)
