# Session variables and %NAME% substitution, part of kx_payload.
target_sources(kx_payload PRIVATE ${CMAKE_CURRENT_LIST_DIR}/session_variables.cpp)
