# Word-list fixtures in the encodings other input methods write, one file per case.
def write(name, data):
    with open(name, "wb") as f:
        f.write(data)

write("ms_ime_utf16le_bom.txt", b"\xff\xfe" + (
    "!Microsoft IME Dictionary Tool\r\n!Version:\r\n\r\nにほんご\t日本語\t名詞\r\n"
    "トウキョウ\t東京\t地名\r\nzzq\tZZQ\t名詞\r\n").encode("utf-16-le"))
write("utf16be_bom.txt", b"\xfe\xff" + "さくら\t桜\n".encode("utf-16-be"))
write("utf16le_no_bom.txt", "kyou\t今日\nsora\t空\n".encode("utf-16-le"))
write("utf16be_no_bom.txt", "kyou\t今日\n".encode("utf-16-be"))
# 0x81 0x60 is the wave dash that code page 932 reads as U+FF5E; 0x87 0x40 is an NEC row character.
write("atok_cp932.txt", "!!ATOK_TANGO_TEXT_HEADER_1\r\nから\t～\t記号\r\nまるいち\t①\t記号\r\n".encode("cp932"))
assert "～".encode("cp932") == b"\x81\x60" and "①".encode("cp932") == b"\x87\x40"
# 応 is B1 FE in EUC-JP: 0xFE is no byte of code page 932 or Shift_JIS, so only EUC-JP reads the file.
write("csv_euc_jp.txt", "# 名前\nこたえ,応\nふじ,富士\n".encode("euc_jp"))
assert "応".encode("euc_jp") == b"\xb1\xfe"
write("csv_quoting_utf8.txt", (
    '"きごう","a,b"\n"いんよう","say ""hi"""\nなかみ,a"b\nひとつ\n'
    "  // slash comment\n; semicolon comment\n\n   \n\t# indented comment\n!other header\n"
    "ならび,並び,\nなかみ,a\"b\n").encode("utf-8"))
write("utf8_bom.txt", b"\xef\xbb\xbf" + "よみ\t読み\n".encode("utf-8"))
write("plist_without_declaration.txt", b'<plist version="1.0"><array><dict><key>phrase</key><string>x</string></dict></array></plist>\n')
write("plist_root_dict.plist", b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>a</key><string>b</string></dict></plist>\n')
write("plist_truncated.plist", open("text_replacements_export.plist", "rb").read()[:300])
write("undecodable.txt", b"\x81\x20\x81\x20\xff")
write("odd_length_zero.txt", b"ab\x00\tc")
