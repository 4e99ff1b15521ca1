// Sanitizer builds of the window tests only: libraries stay loaded until the process ends, so the leak
// checker can still tell Mesa's allocations (suppressed by module) from ours (reported).
extern "C" int dlclose(void* handle) {
    (void)handle;
    return 0;
}
