/*
 * Checks that TRegistroList creates zero-filled records, reports a bad index in the EListError
 * message, and moves later records down on deletion.
 */
#include "efd_writer/zava_registro_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Filhos makes the type contain a list of itself, so the template has to accept TReg while it is
// still incomplete.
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
  // The record with A equal to 2 moves from index 1 to 0.
  l.Delete(0);
  EXPECT_EQ(l[0]->A, 2);
  l.Clear();
  EXPECT_TRUE(l.Empty());
}
