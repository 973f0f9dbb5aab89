// Process entry of the Scrollwick host.
int main() { return 0; }
