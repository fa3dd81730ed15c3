/* A host program of the tests: loads libPomerix.so from its own folder by
   name, as hosts do, calls one export and prints the result and the output
   buffers, one per line. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int32_t (*Seis)(const char*, char*, char*, char*, char*, char*);
typedef int32_t (*Cinco)(const char*, char*, char*, char*, char*);
typedef int32_t (*Dois)(char*, char*);

static char b[5][65536];

static void Preparar(void) {
  for (int i = 0; i < 5; ++i) strcpy(b[i], "intocado");
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  const char* chamada = argv[2];
  const char* entrada = argc > 3 ? argv[3] : "";
  void* f = dlsym(lib, chamada);
  if (!f) return 4;
  Preparar();
  int32_t r;
  int n;
  if (strcmp(chamada, "EnviarSincrono") == 0 || strcmp(chamada, "ConsultarNFSePorRPS") == 0) {
    r = ((Seis)f)(entrada, b[0], b[1], b[2], b[3], b[4]);
    n = 5;
  } else if (strcmp(chamada, "CancelarNFSe") == 0) {
    r = ((Cinco)f)(entrada, b[0], b[1], b[2], b[3]);
    n = 4;
  } else {
    r = ((Dois)f)(b[0], b[1]);
    n = 2;
  }
  printf("%d\n", (int)r);
  for (int i = 0; i < n; ++i) printf("%s\n", b[i]);
  dlclose(lib);
  return 0;
}
