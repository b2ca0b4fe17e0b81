/* The floor of the benchmark: a statically linked program that only returns
   0, so what it costs is the cost of starting a process. */
int main(void) { return 0; }
