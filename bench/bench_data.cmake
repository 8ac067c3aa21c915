# The data layer against a bare ODBC fetch of the 100,000-account list.
add_executable(bench_data ${CMAKE_CURRENT_LIST_DIR}/bench_data.cpp)
target_link_libraries(bench_data PRIVATE data tdsserver_lib SQLite::SQLite3 project_warnings)
