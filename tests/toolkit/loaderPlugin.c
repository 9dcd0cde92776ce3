/* A plain C library for the shared-library loader's tests: nothing in it keeps it loaded
   after its last close. */
int loaderPluginAnswer(void) { return 42; }
