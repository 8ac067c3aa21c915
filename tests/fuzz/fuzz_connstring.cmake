# Connection strings and parameter lists: accepting, producing, the read-back
# and the ODBC translation; seeds in seeds/connstring.
alloc_add_fuzzer(fuzz_connstring SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_connstring.cpp
                 LIBS DBConnectRules data StrUtils)
target_include_directories(fuzz_connstring PRIVATE ${PROJECT_SOURCE_DIR}/tests/connparams)
