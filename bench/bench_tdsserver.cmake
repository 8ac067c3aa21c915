# The TDS test server: building big databases and serving the 100,000-account list.
add_executable(bench_tdsserver ${CMAKE_CURRENT_LIST_DIR}/bench_tdsserver.cpp)
target_link_libraries(bench_tdsserver PRIVATE tdsserver_lib tdsserver_probe project_warnings)
