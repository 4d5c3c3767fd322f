// quenlo, the manager of Kestrin.
#include "manager/qt/quenlo_main.h"

int main(int argc, char** argv) { return kestrin::QuenloMain(argc, argv); }
