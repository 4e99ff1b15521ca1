// Sanitizer builds of the window tests only: libraries stay loaded until the process ends, so the leak
// checker can still tell Mesa's allocations (suppressed by module) from ours (reported).
extern "C" int dlclose(void* handle) {
    (void)handle;
    return 0;
}

// The leak checker's options, built in (LSAN_OPTIONS in the environment still adds to them):
// lsan-mesa.supp names Mesa's own allocations; intercept_tls_get_addr=0 because GCC 12's sanitizer runtime
// can take one of Mesa's dynamic TLS blocks for an old glibc's TLS header and then crash while it stops
// the threads for the leak check ("Tracer caught signal 11"), now and then, after every test has passed.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" RAMWAVE_LSAN_SUPPRESSIONS ":print_suppressions=0:intercept_tls_get_addr=0";
}
