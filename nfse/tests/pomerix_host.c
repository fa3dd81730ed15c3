/* A host program of the tests, written from nfse/pomerix.h alone: loads
   libPomerix.so by name, as hosts do, calls one export with output buffers
   of exactly the sizes the header gives (on the heap, so that a preloaded
   AddressSanitizer sees a byte written past one), and prints the result and
   the buffers, one per line. A buffer the call left alone prints
   "intocado". With "nulos" as the fourth argument every output is NULL. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nfse/pomerix.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  const char* chamada = argv[2];
  const char* entrada = argc > 3 ? argv[3] : "";
  const int nulos = argc > 4 && strcmp(argv[4], "nulos") == 0;
  void* f = dlsym(lib, chamada);
  if (!f) return 4;
  /* Every call's message is its last output; the others are texts. */
  int n = 2;
  if (strcmp(chamada, "EnviarSincrono") == 0 || strcmp(chamada, "ConsultarNFSePorRPS") == 0) n = 5;
  else if (strcmp(chamada, "CancelarNFSe") == 0) n = 4;
  char* b[5] = {0};
  for (int i = 0; i < n; ++i) {
    const size_t tamanho = (n > 2 && i == n - 1) ? POMERIX_TAM_MENSAGEM : POMERIX_TAM_TEXTO;
    b[i] = malloc(tamanho);
    if (!b[i]) return 5;
    strcpy(b[i], "intocado");
  }
  char* s[5];
  for (int i = 0; i < 5; ++i) s[i] = nulos ? NULL : b[i];
  int32_t r;
  if (n == 5 && strcmp(chamada, "EnviarSincrono") == 0)
    r = ((TEnviarSincrono)f)(entrada, s[0], s[1], s[2], s[3], s[4]);
  else if (n == 5)
    r = ((TConsultarNFSePorRPS)f)(entrada, s[0], s[1], s[2], s[3], s[4]);
  else if (n == 4)
    r = ((TCancelarNFSe)f)(entrada, s[0], s[1], s[2], s[3]);
  else
    r = ((TSelecionarCertificado)f)(s[0], s[1]);
  printf("%d\n", (int)r);
  for (int i = 0; i < n; ++i) {
    printf("%s\n", b[i]);
    free(b[i]);
  }
  dlclose(lib);
  return 0;
}
