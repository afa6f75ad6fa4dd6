# Writes the word list LIST into the C++ source OUT as the text of
# words::starter_word_list: cmake -DLIST=... -DOUT=... -P embed_word_list.cmake
file(READ "${LIST}" text)
string(FIND "${text}" ")list\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${LIST} holds the text that ends the embedded string")
endif()
file(WRITE "${OUT}.new" "// Generated from ${LIST} when words is built.\nnamespace words {\nextern const char starter_word_list[];\nconst char starter_word_list[] = R\"list(${text})list\";\n}  // namespace words\n")
file(RENAME "${OUT}.new" "${OUT}")
