// Pagewell: the document viewer program, with the word processor of this
// build.
#include "document_viewer/program.h"

int main(int argc, char** argv) {
  return document_viewer::run_program(argc, argv, [] { return office::create_word_processor_launcher(); });
}
