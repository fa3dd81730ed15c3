/*
 * Checks an owning object list, an HTTP header store and the DFe exceptions. The list tests fill
 * lists with items that count their live instances, and the fixture compares that count with zero
 * once the test's local lists are gone. Sorting and searching are given the same comparison
 * function, because a search relies on the order the sort left. The header and exception tests
 * need no fixture.
 */
#include <gtest/gtest.h>

#include "dfe/base/zava_base.h"
#include "dfe/base/zava_dfe_exception.h"

namespace {

// Counts live instances so that every test can check nothing leaked or was
// freed twice.
struct Item {
  // One count for the whole program, never reset, so an item leaked by one test also upsets the
  // tests after it.
  static inline int vivos = 0;
  int chave;
  int seq;
  Item(int c, int s = 0) : chave(c), seq(s) { ++vivos; }
  // Copies must count too, or destroying the ones made by Assign would push the count below zero.
  Item(const Item& o) : chave(o.chave), seq(o.seq) { ++vivos; }
  ~Item() { --vivos; }
};

// Gives -1, 0 or 1; the last comes from the bool. Comparing instead of subtracting cannot
// overflow.
int PorChave(const Item& a, const Item& b) { return a.chave < b.chave ? -1 : a.chave > b.chave; }

class ObjectListTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Item::vivos, 0); }
};

TEST_F(ObjectListTest, SortedFlagGatesFindObject) {
  TZAVaObjectList<Item> l;
  for (int c : {5, 1, 3}) l.Add(new Item(c));
  // Nothing has sorted the list yet, so the search throws instead of giving a wrong index. The Add
  // below drops the sorted state again in the same way.
  EXPECT_THROW(l.FindObject(Item(1), PorChave, false), Exception);
  l.Sort(PorChave);
  EXPECT_EQ(l.FindObject(Item(3), PorChave, false), 1);
  l.Add(new Item(9));
  try {
    l.FindObject(Item(3), PorChave, false);
    FAIL();
  } catch (const EZAVaDFeException&) {
    FAIL() << "the base exception, not the DFe one";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Lista de Objetos não foi ordanada por chamada ao método \"Sort\"");
  }
  l.Sort(PorChave);
  l.Clear();  // keeps the flag
  EXPECT_EQ(l.Count(), 0);
  // On an empty list, true as last argument gives the insertion point 0, and false gives -1 for
  // not found.
  EXPECT_EQ(l.FindObject(Item(3), PorChave, true), 0);
  EXPECT_EQ(l.FindObject(Item(3), PorChave, false), -1);
}

TEST_F(ObjectListTest, FindObjectFirstOfEqualsAndInsertionPoint) {
  TZAVaObjectList<Item> l;
  for (int c : {1, 2, 3, 7, 7, 7, 9, 11}) l.Add(new Item(c));
  l.Sort(PorChave);
  // The sevens stand at 3, 4 and 5, and the first is returned. An 8 would go before the 9 at index
  // 6, and a 12 after the last item, at 8.
  EXPECT_EQ(l.FindObject(Item(7), PorChave, false), 3);
  EXPECT_EQ(l.FindObject(Item(8), PorChave, true), 6);
  EXPECT_EQ(l.FindObject(Item(8), PorChave, false), -1);
  EXPECT_EQ(l.FindObject(Item(12), PorChave, true), l.Count());
  EXPECT_EQ(l.FindObject(Item(0), PorChave, true), 0);
}

TEST_F(ObjectListTest, OwnedItemsLeaveFreedExtractHandsBack) {
  TZAVaObjectList<Item> l;
  Item* a = new Item(1);
  l.Add(a);
  l.Add(std::make_unique<Item>(2));
  l.Add(new Item(3));
  l.Insert(0, new Item(0));
  {
    // Lives on the stack, so Insert must refuse the bad index without taking ownership; freeing
    // this item would be an error.
    Item recusado(9);
    EXPECT_THROW(l.Insert(9, &recusado), Exception);
  }
  EXPECT_EQ(Item::vivos, 4);
  // Extract gives ownership back without freeing: the list drops to three items while four stay
  // alive until fora goes.
  std::unique_ptr<Item> fora(l.Extract(a));
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(Item::vivos, 4);
  l.Delete(0);
  EXPECT_EQ(Item::vivos, 3);
  l.SetItem(0, new Item(20));
  EXPECT_EQ(Item::vivos, 3);
  l.Add(new Item(21));
  l.Add(new Item(22));
  // From 20, 3, 21, 22 the move gives 3, 21, 20, 22, and the exchange then 21, 3, 20, 22.
  l.Move(0, 2);
  l.Exchange(0, 1);
  EXPECT_EQ(l[0]->chave, 21);
  EXPECT_EQ(l[1]->chave, 3);
  EXPECT_EQ(l[2]->chave, 20);
  l.Move(2, 0);
  EXPECT_EQ(l[0]->chave, 20);
  EXPECT_EQ(Item::vivos, 5);
  // Frees the three items cut off, leaving the one in the list and the one held by fora.
  l.SetCount(1);
  EXPECT_EQ(Item::vivos, 2);
  try {
    l.Items(1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Argument out of range");
  }
  EXPECT_THROW(l.Delete(-1), Exception);
}

TEST_F(ObjectListTest, AssignNeverSharesOwnershipAndSelfAssignKeepsItems) {
  TZAVaObjectList<Item> origem;
  for (int c : {3, 1, 2}) origem.Add(new Item(c, c * 10));
  {
    TZAVaObjectList<Item> copia;
    copia.Add(new Item(99));
    copia.Sort(PorChave);
    // Frees the 99 and clones the three items, hence six alive. The sorted state goes as well,
    // since the source was not sorted.
    copia.Assign(origem);
    EXPECT_FALSE(copia.IsSorted());
    ASSERT_EQ(copia.Count(), 3);
    EXPECT_NE(copia[0], origem[0]);
    EXPECT_EQ(copia[0]->seq, 30);
    EXPECT_EQ(Item::vivos, 6);
    // A list built with false owns nothing: it takes the same pointers and frees none of them.
    TZAVaObjectList<Item> refs(false);
    refs.Assign(origem);
    EXPECT_EQ(refs[2], origem[2]);
    EXPECT_EQ(Item::vivos, 6);
  }
  EXPECT_EQ(Item::vivos, 3);
  {
    TZAVaObjectList<Item> destino;
    destino.Add(new Item(7));
    TZAVaObjectList<Item> entregue;
    entregue.Add(new Item(8));
    Item* oito = entregue[0];
    destino.Assign(std::move(entregue));  // the items are handed over, not copied
    ASSERT_EQ(destino.Count(), 1);
    EXPECT_EQ(destino[0], oito);
    EXPECT_EQ(entregue.Count(), 0);
    EXPECT_EQ(Item::vivos, 4);
  }
  EXPECT_EQ(Item::vivos, 3);
  // Clearing the target before reading the source would lose every item here.
  origem.Assign(origem);
  ASSERT_EQ(origem.Count(), 3);
  EXPECT_EQ(origem[0]->chave, 3);
}

TEST(HttpHeaderTest, LookupAddAndText) {
  THttpHeader h;
  h.SetText("HTTP/1.1 302 Found\r\nContent-Type-Options: nosniff\r\n"
            "content-type:  text/xml \r\nlocation: /novo\r\nSemDoisPontos\r\n");
  EXPECT_EQ(h.Count(), 5);
  EXPECT_EQ(h.GetHeaderIndex("Content-Type"), 2);  // not the longer name before it
  EXPECT_EQ(h.GetHeaderValue("Content-Type"), "text/xml");
  EXPECT_EQ(h.GetHeaderValue("Location:"), "/novo");
  EXPECT_EQ(h.GetHeaderValue("LOCATION"), "/novo");
  EXPECT_EQ(h.GetHeaderIndex("Ausente"), -1);
  EXPECT_EQ(h.GetHeaderValue(4), "");  // no colon
  EXPECT_EQ(h.GetHeaderValue(9), "");
  EXPECT_EQ(h.GetHeaderValue(-1), "");
  // A name already present has its line replaced in place, so the index stays 2; a new name is
  // appended at the end.
  EXPECT_EQ(h.AddHeader("Content-Type", "application/soap+xml"), 2);
  EXPECT_EQ(h.Strings(2), "Content-Type: application/soap+xml");
  EXPECT_EQ(h.AddHeader("SOAPAction", "\"x\""), 5);
  EXPECT_EQ(h.Count(), 6);
  THttpHeader r;
  r.AddHeader("A", "1");
  r.AddHeader("B", "2");
  EXPECT_EQ(r.Text(), "A: 1\r\nB: 2\r\n");
}

TEST(DFeExceptionTest, CreateAndCreateDefCarryTheSameMessage) {
  const EZAVaDFeException a("Certificado Digital não Carregado!");
  const EZAVaDFeException b = EZAVaDFeException::CreateDef("Certificado Digital não Carregado!");
  EXPECT_STREQ(a.what(), b.what());
  EXPECT_THROW(throw EZAVaDFeExceptionNoPrivateKey("x"), EZAVaDFeException);
}

}  // namespace
