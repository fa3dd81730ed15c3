#pragma once
// The program's compiled-in version record (what a version resource holds).
#include <string>

struct TRegistroVersao {
  const char* FileDescription;
  const char* FileVersion;
  const char* ProductName;
  const char* ProductVersion;
  unsigned Major, Minor, Release, Build;
};

const TRegistroVersao& VersaoPrograma();
