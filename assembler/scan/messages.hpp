// The texts of Orbasm's messages, written as UTF-8 and stored as CP866 bytes.
// Some words mix Latin letters into Cyrillic ones; those letters are part of
// the texts and are kept exactly.
#pragma once

#include "platform/text866.hpp"

namespace orbasm {

// The template argument is deduced from each literal, so texts of different lengths may differ in
// type. The \a in a text is the bell character and belongs to its bytes.
inline constexpr Text866 TEXT_NO_OBJECT_MEMORY{"Нет памяти для эмуляции памяти Spectrum 128!\a\n"};
inline constexpr Text866 TEXT_LISTING_OPEN_FAILED{"Ошибка открытия файла листинга \n\a"};
inline constexpr Text866 TEXT_SOURCE_PROMPT{"Входной текстовый файл : "};
inline constexpr Text866 TEXT_USAGE{
    "Использование: orbasm [исходный_файл]\n"
    "  исходный_файл  текст .a80 (расширение можно опустить) или файл меток .sym;\n"
    "                 без аргумента имя запрашивается со стандартного ввода\n"
    "  -h, --help     эта справка\n"
    "Файлы пишутся рядом с исходным, по его имени в нижнем регистре:\n"
    "  .lst листинг; .bin, .$c, .tap или .B00... объектный код; .z80 снимок; .sym метки\n"
    "Код выхода: 0 без ошибок, 1 при сбое, иначе число ошибок (не более 255)\n"};
// Texts with conversions have the printf form, so the arguments must match them in number, order
// and type. The 0 before each conversion is a plain character, not a width: pass 2 with 3 errors
// prints 02 and 03, but 12 errors print 012.
inline constexpr Text866 TEXT_PASS_LINE{"\nПроход:0%i   Ошибок:0%u\n"};
inline constexpr Text866 TEXT_CROSSED_WARNING{"\nПредупреждение: %u перекрёстных ссылок!\n"};
// One address fills both conversions, so it is passed twice: 32768 prints as 32768 and then
// (#8000).
inline constexpr Text866 TEXT_LISTING_START_ADDRESS{"\nНачальный адрес: %u\t(#%X)\n"};
inline constexpr Text866 TEXT_LISTING_END_ADDRESS{"Конечный адрес:  %u\t(#%X)\n"};
inline constexpr Text866 TEXT_CODE_BLOCK{"Кодовый блок: %u..%u\n"};
inline constexpr Text866 TEXT_LISTING_RUN_ADDRESS{"\nCтартовый адрес: %u\t(#%X)\n"};
inline constexpr Text866 TEXT_CONSOLE_RUN_ADDRESS{"\nСтарт: %u\n"};
// It has no line end, so that a format name such as TEXT_FORMAT_BINARY, which ends with one,
// completes the line.
inline constexpr Text866 TEXT_OBJECT_FORMAT{"Формат объектного кода: "};
// The arguments are a string, a long, an int and a string; a line number held in an int must be
// widened first, as %li reads a long. With prog.a80, 12, 9 and entry 9 of ErrorMessageTable, the
// brackets hold prog.a80:12 and the code stands before its message.
inline constexpr Text866 TEXT_ERROR_LINE{"\n[%s:%li] Ошибка (%i): %s\n"};
inline constexpr Text866 TEXT_ABORTED{"\nAссемблированиe прекращено!\n\n"};
// %02u pads to at least two digits and cuts nothing: 3 prints as [03], 100 as [100].
inline constexpr Text866 TEXT_ROOT_FILE_LINE{"Корневой файл [%02u]:  %s\n"};
inline constexpr Text866 TEXT_SOURCE_FILE_LINE{"Исходный файл [%02u]:  %s\n"};
inline constexpr Text866 TEXT_BAD_ROOT_EXTENSION{"Неверное расширение входного файла!\n\a"};
inline constexpr Text866 TEXT_SOURCE_OPEN_FAILED{"Ошибка открытия исходного файла\a"};
inline constexpr Text866 TEXT_NO_SOURCE_MEMORY{"Недостаточно памяти под исходный файл!\a\n"};
inline constexpr Text866 TEXT_MEMORY_NEEDED{"Нeобходимо %lu Kb.\n"};
inline constexpr Text866 TEXT_EMPTY_FILE{"Файл пуст!\n"};
inline constexpr Text866 TEXT_BINARY_OPEN_FAILED{"Ошибка открытия бинарного файла"};
inline constexpr Text866 TEXT_PAUSE{"[Пауза]\a"};
inline constexpr Text866 TEXT_OBJECT_SAVE_FAILED{"Ошибка сохранения объектного кода\a\n"};
inline constexpr Text866 TEXT_FORMAT_BINARY{"двоичный\n"};
inline constexpr Text866 TEXT_FORMAT_BLOCKS{"двоичный блоковый\n\n"};
inline constexpr Text866 TEXT_FORMAT_TAP{"TAP-файл (%u)\n"};
inline constexpr Text866 TEXT_NO_ORG{"Не найдено ни одной директивы ORG!\a\n"};
// This takes four unsigned values, the second printed in hexadecimal with at least two digits: 1,
// 17, 49152 and 256 end in 1=Pg11:49152(256), so a page shown as 11 is page 17.
inline constexpr Text866 TEXT_BLOCK_LINE{"Блок%u=Pg%02X:%u(%u)\n"};
inline constexpr Text866 TEXT_NO_ENT{"Не указана директива ENT\a\n"};
inline constexpr Text866 TEXT_SNAPSHOT_CREATE_FAILED{"Ошибка создания файла эмуляции\a\n"};
// The model number is an argument, so one text serves more than one machine: 128 prints ZX
// Spectrum 128.
inline constexpr Text866 TEXT_SNAPSHOT_SAVED{"\nCохранён дамп памяти ZX Spectrum %u:\n"};
inline constexpr Text866 TEXT_GLOBALS_OPEN_FAILED{"Ошибка открытия файла глобальных символов\a"};
inline constexpr Text866 TEXT_GLOBALS_WRITTEN{"Cоздан файл глобальных символов [ %s ]\n"};
inline constexpr Text866 TEXT_SYMBOL_TABLE_HEADING{"\n\nТАБЛИЦА СИМВОЛОВ:\n\n"};
inline constexpr Text866 TEXT_MACRO_DEFINITION{"  *MAКРOОПРЕДЕЛЕНИЕ*\n"};
inline constexpr Text866 TEXT_UNKNOWN_TYPE_CONSOLE{"\tМетка *UNKNOWN TYPE*\n"};
inline constexpr Text866 TEXT_REGISTER_NAME_WARNING{"\t*ИМЯ МЕТКИ СОВПАДАЕТ С ИМЕНЕМ РЕГИСТРА ИЛИ ФЛАГА*\n"};
// The blank after the tab is the only difference from TEXT_UNDEFINED_CONSOLE; joining the two
// would shift the column in one of the outputs.
inline constexpr Text866 TEXT_UNDEFINED_LISTING{"\t *СИМВОЛ НЕОПРЕДЕЛЁН*\n"};
inline constexpr Text866 TEXT_UNDEFINED_CONSOLE{"\t*СИМВОЛ НЕОПРЕДЕЛЁН*\n"};
inline constexpr Text866 TEXT_MACRO_MARK{"MАКРО"};

// The error messages by code; entry 0 is empty.
inline constexpr Text866<96> ErrorMessageTable[] = {
    "",
    "Неверный операнд",  // 1
    "Отсутствует операнд",  // 2
    "Неверная индексная адресация",  // 3
    "Индекс в приделах от -128 до 127",  // 4
    "Метка должна начинаться с буквы",  // 5
    "Недопустимый символ в имени метки",  // 6
    "Недостаточно рабочей памяти",  // 7
    "Повторное определение метки",  // 8
    "Метка не определена",  // 9
    "Символьная константа определена неверно",  // 10
    "Требуется выражение типа BYTE",  // 11
    "Выражение составлено некорректно",  // 12
    "Несуществующая операция в выражении",  // 13
    "Параметр =N только для МАKPO",  // 14
    "Не более 10 параметров в MAКPO",  // 15
    "Недопустимое использование имени регистра",  // 16
    "Meтка не является именем МАКРO",  // 17
    "Mетка является именем MAKPO",  // 18
    "Hеверная команда",  // 19
    "Команда не должна иметь операндов",  // 20
    "Слишком большой относительный переход",  // 21
    "Cтрока должна начинаться и заканчиваться кавычками",  // 22
    "Aргументы в выражении должны быть определены ранее",  // 23
    "Числовая константа определена неверно",  // 24
    "Неверный флаг условия",  // 25
    "Недопустимое расположение конструкций IF, ELSE, ENDIF",  // 26
    "Может быть не более одной команды ЕNT в программе",  // 27
    "Отсутствует метка перед EQU или МАС",  // 28
    "Oтсутствует разделитель (запятая) и/или второй параметр",  // 29
    "Деление на ноль в выражении",  // 30
    "Переполнение при умножении",  // 31
    "Неверная директива управления трансляцией",  // 32
    "Недопустимо описание внутри МАКРО",  // 33
    "ЕNDM не предваряется описанием МАС",  // 34
    "МАКРО не завершается описанием ЕNDM",  // 35
    "Метка внутри МАКРО",  // 36
    "=N - параметр МАКРО не определён",  // 37
    "Команда (или МАКРО) должна начинаться с буквы",  // 38
    "Метка МАКРО не может быть глобальной",  // 39
    "Неиспользуемая директива управления трансляцией",  // 40
    "Отсутствует закрывающая скобка",  // 41
    "Адрес ассемблирования превысил 65535",  // 42
    "Отсутствует открывающая скобка",  // 43
    "Вложенное МАКРО",  // 44
    "Неудача при открытии файла",  // 45
    "Не хватает места для загрузки двоичного файла",  // 46
    "Открытие файла внутри МАКРО",  // 47
    "Неверное имя файла",  // 48
    "Адрес метки во втором проходе отличается от первого",  // 49
};
// Codes index the table directly: 50 entries are the empty entry 0 and codes 1 to 49. A comma left
// out would join two neighbouring literals and move every later message down by one; the count
// would be 49 and the build would stop here. Two swapped messages keep the count, so the order is
// not checked. A new code needs its entry at the end and a larger number here.
static_assert(sizeof(ErrorMessageTable) / sizeof(ErrorMessageTable[0]) == 50);

}  // namespace orbasm

namespace orbasm {

// Code blocks that do not fit an object format.
inline constexpr Text866 TEXT_HOBETA_TOO_LONG{"Кодовый блок слишком длинный для формата HoBeta!\a\n"};
// The length field of a TAP block has 16 bits and also counts the flag and checksum bytes, so one
// block holds at most 65533 bytes of code.
inline constexpr Text866 TEXT_TAP_TOO_LONG{"Кодовый блок слишком длинный для формата TAP!\a\n"};

}  // namespace orbasm
