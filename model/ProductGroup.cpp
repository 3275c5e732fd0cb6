// Product groups: archive form.
#include "model/ProductGroup.h"

void CProductGroup::Write(CArchiveWriter& ar) const {
  ar.WriteStringList(Products);
  ar.WriteString(Name);
  ar.WriteInt32(Default);
}

// Fields come back in Write's order: product names, name, default flag.
void CProductGroup::Read(CArchiveReader& ar) {
  Products = ar.ReadStringList();
  Name = ar.ReadString();
  Default = ar.ReadInt32();
}
