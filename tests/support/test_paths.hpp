#pragma once

// Where the tests find the shared data (the published standard library) and the project's
// sources: the QUARVE_SHARED_DIR and QUARVE_SOURCE_DIR environment variables, else the folders
// the build was configured with.
const char* quarve_test_shared_dir();
const char* quarve_test_source_dir();
// The Python the build was configured with, for the scripts and servers the tests start.
const char* quarve_test_python();
