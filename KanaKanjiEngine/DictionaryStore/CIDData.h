// Named context ids the engine's code uses as constants (mecab-ipadic's numbering, EOS 1316).
#pragma once

namespace kanakanji {

enum class CIDData {
  BOS,
  記号,
  係助詞ハ,
  助動詞デス基本形,
  一般名詞,
  固有名詞,
  人名一般,
  人名姓,
  人名名,
  固有名詞組織,
  地名一般,
  数,
  EOS,
};

constexpr int cid(CIDData c) {
  switch (c) {
    case CIDData::BOS: return 0;
    case CIDData::記号: return 5;
    case CIDData::係助詞ハ: return 261;
    case CIDData::助動詞デス基本形: return 460;
    case CIDData::一般名詞: return 1285;
    case CIDData::固有名詞: return 1288;
    case CIDData::人名一般: return 1289;
    case CIDData::人名姓: return 1290;
    case CIDData::人名名: return 1291;
    case CIDData::固有名詞組織: return 1292;
    case CIDData::地名一般: return 1293;
    case CIDData::数: return 1295;
    case CIDData::EOS: return 1316;
  }
  return 0;
}

// The particle ids.
constexpr bool isJoshi(int cid) { return cid >= 147 && cid <= 368; }

// Named meaning ids. Several cases share an id, so the cases compare by case, not by id.
enum class MIDData {
  BOS,
  EOS,
  一般,
  数,
  英単語,
  小さい数字,
  年,
  絵文字,
  人名姓,
  人名名,
  組織,
};

constexpr int mid(MIDData m) {
  switch (m) {
    case MIDData::BOS: return 500;
    case MIDData::EOS: return 500;
    case MIDData::一般: return 501;
    case MIDData::数: return 452;
    case MIDData::英単語: return 40;
    case MIDData::小さい数字: return 361;
    case MIDData::年: return 237;
    case MIDData::絵文字: return 501;
    case MIDData::人名姓: return 344;
    case MIDData::人名名: return 370;
    case MIDData::組織: return 378;
  }
  return 501;
}

}  // namespace kanakanji
