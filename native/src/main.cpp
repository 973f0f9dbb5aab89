// Process entry of the Scrollwick host.
#include "lib/gtk/app.hpp"

int main(int argc, char** argv) { return swk::gtk::process_entry(argc, argv); }
