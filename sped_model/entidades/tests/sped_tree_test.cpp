// The in-memory tree: creation, appending, field values, ownership, size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "sped_model/entidades/sped_entities.h"
#include "sped_model/entidades/sped_mapping.h"

using namespace SpedMapping;

TEST(SpedTree, FreshEntitiesAreZeroWithEmptyLists) {
  Tsped_fiscal root(7, 46000.0);
  EXPECT_EQ(root.filial, 7);
  EXPECT_EQ(root.data, 46000.0);
  EXPECT_EQ(root.id, 0);
  // The root is checked here on its own, because its metadata has no create function and the loop
  // below skips it.
  for (const auto& l : Of<Tsped_fiscal>().Lists()) EXPECT_TRUE(ListAt(&root, l).empty()) << l.name;

  for (const auto& c : Classes()) {
    if (!c.create) continue;
    void* e = c.create(root.Arena());
    for (const auto& col : c.Columns()) {
      switch (col.kind) {
        case TSpedKind::Text: EXPECT_TRUE(TextAt(e, col).empty()) << c.className << "." << col.name; break;
        case TSpedKind::Integer: EXPECT_EQ(IntegerAt(e, col), 0) << c.className << "." << col.name; break;
        case TSpedKind::NullableFloat: EXPECT_FALSE(NullableAt(e, col).HasValue()); break;
        // Float, Numeric, DateTime and Decimal fields all land here and are read through FloatAt.
        default: EXPECT_EQ(FloatAt(e, col), 0.0) << c.className << "." << col.name;
      }
    }
    for (const auto& l : c.Lists()) EXPECT_EQ(ListAt(e, l).Count(), 0u) << c.className << "." << l.name;
    if (c.Parent()) {
      // Starts as a non-null pointer, so the check passes only if the copied bytes really are a
      // null parent reference.
      void* parent = &root;
      std::memcpy(&parent, static_cast<char*>(e) + c.parentOffset, sizeof parent);
      EXPECT_EQ(parent, nullptr) << c.className;
    }
  }
  // New creates an entity without putting it in a list, so its parent reference stays null, unlike
  // after Append. Last() on an empty list gives nullptr.
  auto* r0001 = root.New<Tspedf_reg0001>();
  EXPECT_EQ(r0001->spedf_reg0150List.Count(), 0u);
  EXPECT_EQ(r0001->spedf_reg0150List.Last(), nullptr);
  EXPECT_EQ(r0001->sped_fiscal_id.Get(), nullptr);
}

TEST(SpedTree, AppendKeepsOrderAndSetsTheParent) {
  Tsped_fiscal root;
  auto* c001 = root.Append<Tspedf_regc001>(&root);
  auto* c100 = root.Append<Tspedf_regc100>(c001);
  std::vector<Tspedf_regc170*> items;
  for (int i = 1; i <= 37; ++i) {  // crosses several list growths
    auto* c170 = root.Append<Tspedf_regc170>(c100);
    root.SetText(c170->num_item, std::to_string(i));
    items.push_back(c170);
  }
  ASSERT_EQ(root.spedf_regc001List.Count(), 1u);
  EXPECT_EQ(root.spedf_regc001List[0], c001);
  EXPECT_EQ(c001->spedf_regc100List.Last(), c100);
  EXPECT_EQ(c100->sped_fiscal_id.Get(), c001);  // the off-rule join column names the parent C001
  ASSERT_EQ(c100->spedf_regc170List.Count(), 37u);
  // The number stored in each item must match its position, which shows that growing the list
  // neither reordered nor lost entries.
  int expected = 1;
  for (Tspedf_regc170* c170 : c100->spedf_regc170List) {
    EXPECT_EQ(c170->num_item.str(), std::to_string(expected++));
    EXPECT_EQ(c170->spedf_regc100_id.Get(), c100);
  }
  EXPECT_EQ(c100->spedf_regc170List.Last(), items.back());
  // The table-driven path lands in the same list, after the typed ones.
  auto* generic = static_cast<Tspedf_regc170*>(AppendEntity(root, Of<Tspedf_regc170>(), c100));
  // AppendEntity and the typed Append must be interchangeable: same list, same end, same parent
  // reference.
  EXPECT_EQ(c100->spedf_regc170List.Last(), generic);
  EXPECT_EQ(generic->spedf_regc100_id.Get(), c100);
  // Tordprod has no parent class, so the call throws before it touches the null parent.
  EXPECT_THROW(AppendEntity(root, Of<Tordprod>(), nullptr), std::invalid_argument);
  // Lists of other parents are untouched.
  EXPECT_TRUE(c100->spedf_regc190List.empty());
}

TEST(SpedTree, FieldValues) {
  Tsped_fiscal root;
  auto* r0200 = root.Append<Tspedf_reg0200>(root.Append<Tspedf_reg0001>(&root));
  EXPECT_FALSE(r0200->aliq_icms.HasValue());  // never set: absent, not 0
  // Setting 0 must count as a value: a nullable amount tells "zero" from "absent", and only
  // Clear() brings back the absent state.
  r0200->aliq_icms.Set(0);
  EXPECT_TRUE(r0200->aliq_icms.HasValue());
  EXPECT_EQ(r0200->aliq_icms.Value(), 0.0);
  r0200->aliq_icms.Clear();
  EXPECT_FALSE(r0200->aliq_icms.HasValue());

  // Texts: empty, inline (up to 7 bytes), arena copies, from a byte range.
  const std::string line = "|0200|12345678901234|Açúcar cristal 5kg|";
  const std::string longText(5000, 'x');
  struct Case {
    std::string text;
  } cases[] = {{""}, {"U"}, {"UN"}, {"1234567"}, {"12345678"}, {"Açúcar"}, {longText}};
  // The same field is overwritten each time, going from inline text to arena copies. "1234567" is
  // the longest that fits inline and "12345678" the first that does not. "Açúcar" has six letters
  // but takes eight bytes in UTF-8, so it is copied too.
  for (const auto& k : cases) {
    root.SetText(r0200->descr_item, k.text);
    EXPECT_EQ(r0200->descr_item.view(), k.text);
    EXPECT_EQ(r0200->descr_item.empty(), k.text.empty());
  }
  // The range is half open: bytes 6 to 19 of the line are the 14 digits, and byte 20 is the '|'
  // that closes the field.
  root.SetText(r0200->cod_item, line.data() + 6, line.data() + 20);
  EXPECT_EQ(r0200->cod_item, "12345678901234");
  EXPECT_EQ(r0200->cod_item.str(), "12345678901234");

  // Floating point and dates hold their values unchanged.
  auto* c100 = root.Append<Tspedf_regc100>(root.Append<Tspedf_regc001>(&root));
  auto* c170 = root.Append<Tspedf_regc170>(c100);
  // Compared with exact equality on purpose: the fields must store the double as given, without
  // rounding to a number of decimals.
  c170->aliq_cofins_r = 12.3456;
  c170->vl_item = 12.34;
  c100->dt_doc = 45291.75;
  EXPECT_EQ(c170->aliq_cofins_r, 12.3456);
  EXPECT_EQ(c170->vl_item, 12.34);
  EXPECT_EQ(c100->dt_doc, 45291.75);

  // Memory-only fields are plain fields too.
  auto* g140 = root.New<Tspedf_regg140>();
  g140->qtde = 1.5;
  root.SetText(g140->unid, "KG");
  EXPECT_EQ(g140->qtde.ToDouble(), 1.5);
  EXPECT_EQ(g140->unid, "KG");
}

TEST(SpedTree, DestroyingAParentLeavesItsChildrenAlive) {
  auto root = std::make_unique<Tsped_fiscal>();
  auto* r0001 = root->Append<Tspedf_reg0001>(root.get());
  auto* r0150 = root->Append<Tspedf_reg0150>(r0001);
  root->SetText(r0150->cod_part, "FORNECEDOR-0001");
  auto* r0175 = root->Append<Tspedf_reg0175>(r0150);
  // Fetched before Destroy, because the list that leads to this child is emptied by it.
  Tspedf_reg0150* taken = r0001->spedf_reg0150List[0];
  // Destroy gives back the lists of r0001 but does not touch the entities in them. The storage of
  // r0001 itself stays in the arena, which is why it can still be read and appended to below.
  root->Destroy(r0001);
  EXPECT_TRUE(r0001->spedf_reg0150List.empty());
  EXPECT_EQ(taken->cod_part, "FORNECEDOR-0001");
  EXPECT_EQ(taken->spedf_reg0175List[0], r0175);
  // A list block given back is reused by the next list that grows.
  auto* again = root->Append<Tspedf_reg0150>(r0001);
  // The emptied list works like a fresh one: the new entity is its last element.
  EXPECT_EQ(r0001->spedf_reg0150List.Last(), again);
  // Every entity pointer taken above dangles from here on, since the arena goes with the root.
  root.reset();  // frees the whole tree; the leak checker sees nothing left
}

// A large retailer's file holds millions of C170 lines: measure what one costs.
TEST(SpedTree, ItemLinesStayCompact) {
  Tsped_fiscal root;
  auto* c001 = root.Append<Tspedf_regc001>(&root);
  constexpr int kDocs = 20000, kItems = 10;
  size_t before = 0;
  double itemBytes = 0;
  for (int d = 0; d < kDocs; ++d) {
    auto* c100 = root.Append<Tspedf_regc100>(c001);
    // Taken after the C100 is created, so the document's own size is not charged to its items.
    before = root.Arena().BytesUsed();
    for (int i = 1; i <= kItems; ++i) {
      auto* c170 = root.Append<Tspedf_regc170>(c100);
      root.SetText(c170->num_item, std::to_string(i));
      root.SetText(c170->cod_item, "7891000100103");  // 13-digit code: arena copy
      root.SetText(c170->descr_compl, "");
      root.SetText(c170->unid, "UN");
      root.SetText(c170->cst_icms, "000");
      root.SetText(c170->cfop, "5102");
      root.SetText(c170->cst_pis, "01");
      root.SetText(c170->cst_cofins, "01");
      // Eight bytes, one more than fits inline, so this text is an arena copy as well.
      root.SetText(c170->cod_cta, "1.1.2.01");
      c170->qtd = 2;
      c170->vl_item = 10.5;
    }
    itemBytes += root.Arena().BytesUsed() - before;
  }
  // Averaged over 20000 * 10 = 200000 items, which spreads the cost of the list growths within
  // each document.
  double perItem = itemBytes / (double(kDocs) * kItems);
  std::printf("sizeof(Tspedf_regc170) = %zu bytes; per C170 with its texts and list slot: %.1f bytes\n",
              sizeof(Tspedf_regc170), perItem);
  // 23 floating-point values, 2 integers, 13 texts, the parent and 9 lists:
  // 24*8 + 4 (+4) + 13*8 + 8 + 11*8 = 400 bytes, plus the long texts and the slot.
  EXPECT_LE(sizeof(Tspedf_regc170), 400u);
  // Leaves 60 bytes above the 400 of the struct for the two arena texts, the list slot and the
  // blocks left behind as the list grows.
  EXPECT_LT(perItem, 460.0);
  // Limits what the arena holds in reserve to a quarter of the used bytes plus 8 MiB (1 << 23).
  EXPECT_LT(root.Arena().BytesReserved(), root.Arena().BytesUsed() + root.Arena().BytesUsed() / 4 + (1u << 23));
}
