/* An embedder that starts Python, finalizes it and starts it again in one process: each round
 * starts the interpreter, runs CODE with `round` (1 first) among its globals, and finalizes it;
 * then it prints, as a line of JSON, how many descriptors the process holds open and how many
 * threads it has. Usage: restarted_interpreter ROUNDS CODE. Exits 0 when every round ran CODE
 * without an exception and finalized. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The entries of a directory of /proc/self but "." and "..", the reading's own descriptor left
 * out; -1 when it cannot be read. */
static int entries_of(const char* path) {
    DIR* dir = opendir(path);
    if (dir == NULL) return -1;
    int count = 0;
    for (struct dirent* entry = readdir(dir); entry != NULL; entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    const int own = strcmp(path, "/proc/self/fd") == 0 ? 1 : 0;
    closedir(dir);
    return count - own;
}

static int start_python(void) {
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    PyStatus status = PyConfig_SetBytesString(&config, &config.home, QUARVE_EMBEDDED_HOME);
    if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (!PyStatus_Exception(status)) return 0;
    fprintf(stderr, "Python did not start: %s\n", status.err_msg != NULL ? status.err_msg : "(no message)");
    return -1;
}

static int run_round(int round, const char* code) {
    if (start_python() != 0) return -1;
    char head[32];
    snprintf(head, sizeof head, "round = %d\n", round);
    char* text = malloc(strlen(head) + strlen(code) + 1);
    int failed = text == NULL;
    if (text != NULL) {
        strcpy(text, head);
        strcat(text, code);
        failed = PyRun_SimpleString(text) != 0;
        free(text);
    }
    if (Py_FinalizeEx() < 0) failed = 1;
    return failed ? -1 : 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: restarted_interpreter ROUNDS CODE\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    for (int round = 1; round <= rounds; ++round) {
        if (run_round(round, argv[2]) != 0) {
            fprintf(stderr, "round %d failed\n", round);
            return 1;
        }
        printf("{\"after round\": %d, \"descriptors\": %d, \"threads\": %d}\n", round,
               entries_of("/proc/self/fd"), entries_of("/proc/self/task"));
        fflush(stdout);
    }
    return 0;
}
