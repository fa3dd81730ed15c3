#include "efd_writer/zava_registro_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
struct TReg {
  int A;
  double B;
  std::string C;
  TRegistroList<TReg> Filhos;
};

std::string Erro(const std::function<void()>& f) {
  try {
    f();
  } catch (const EListError& e) {
    return e.Message();
  }
  return "(nada)";
}
}  // namespace

TEST(TRegistroList, OwnsZeroFilledRecordsAndReportsBadIndexes) {
  TRegistroList<TReg> l;
  EXPECT_EQ(Erro([&] { l.Last(); }), "List index out of bounds (-1)");
  EXPECT_EQ(Erro([&] { l.Items(0); }), "List index out of bounds (0)");
  TReg* a = l.New();
  EXPECT_EQ(a->A, 0);
  EXPECT_EQ(a->B, 0.0);
  EXPECT_TRUE(a->C.empty());
  a->A = 1;
  l.New()->A = 2;
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Last()->A, 2);
  EXPECT_EQ(l[0], a);
  EXPECT_EQ(Erro([&] { l.Items(2); }), "List index out of bounds (2)");
  int soma = 0;
  for (TReg& r : l) soma += r.A;
  EXPECT_EQ(soma, 3);
  l.SetItems(0, std::make_unique<TReg>());
  EXPECT_EQ(l[0]->A, 0);
  l.Delete(0);
  EXPECT_EQ(l[0]->A, 2);
  l.Clear();
  EXPECT_TRUE(l.Empty());
}

// A cleared list hands its records out again: each comes back as a fresh
// record (its children included), and the list counts only what New added.
TEST(TRegistroList, ReusesClearedRecordsAsFreshOnes) {
  TRegistroList<TReg> l;
  for (int i = 0; i < 3; ++i) {
    TReg* r = l.New();
    r->A = i + 1;
    r->B = 2.5;
    r->C.assign(40, 'x');
    r->Filhos.New()->C = "filho";
    r->Filhos.New();
  }
  TReg* primeiro = l[0];
  l.Clear();
  EXPECT_TRUE(l.Empty());
  EXPECT_EQ(l.begin(), l.end());
  EXPECT_EQ(Erro([&] { l.Last(); }), "List index out of bounds (-1)");
  TReg* r = l.New();
  EXPECT_EQ(r, primeiro);
  EXPECT_EQ(r->A, 0);
  EXPECT_EQ(r->B, 0.0);
  EXPECT_TRUE(r->C.empty());
  EXPECT_EQ(r->Filhos.Count(), 0);
  EXPECT_TRUE(r->Filhos.New()->C.empty());
  l.New()->A = 7;
  EXPECT_EQ(l.Count(), 2);
  int soma = 0, n = 0;
  for (TReg& x : l) soma += x.A, ++n;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(soma, 7);
  l.Delete(0);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Last()->A, 7);
  l.Liberar();
  EXPECT_TRUE(l.Empty());
  EXPECT_EQ(l.New()->A, 0);
}
