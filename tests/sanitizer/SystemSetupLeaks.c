/* Sanitizer builds only. Libraries loaded at run time stay loaded: a library SDL or the GL
 * driver unloads would leave leak reports with addresses no module owns, which no
 * suppression could name (tests/sanitizer/lsan.supp names the libraries whose leaks are
 * ignored). */
int dlclose(void* handle);

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
