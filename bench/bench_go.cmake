# "GO" for one account with 50,000 unbalanced transactions: our stack against a
# bare ODBC fetch of the same batch.
add_executable(bench_go ${CMAKE_CURRENT_LIST_DIR}/bench_go.cpp)
target_link_libraries(bench_go PRIVATE frmMain tdsserver_lib ODBC::ODBC project_warnings)
