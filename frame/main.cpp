// TulvoSped: completes and rewrites an EFD ICMS/IPI file for the ERP.
#include "frame/programa.h"

int main(int argc, char** argv) { return ExecutarTulvoSped(argc, argv); }
