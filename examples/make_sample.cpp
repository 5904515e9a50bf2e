// Writes the sample document: four sections of Russian headers, multi-line texts and captioned
// pictures, the pictures taken from the JPEG files named on the command line.
#include "core/coreUnit.h"
#include "core/cp1251.h"

#include <cstdio>

namespace {

DocText t(const char* utf8) {
    return qorlith::toCp1251(QString::fromUtf8(utf8));
}

DocumentItem header(const char* text) {
    // A header shows no picture and its 0 is only a filler. Slot 0 is a real picture, so the kind
    // must be looked at before the reference.
    return {ikHeader, t(text), 0};
}
DocumentItem text(const char* text) {
    return {ikText, t(text), 0};
}
DocumentItem picture(const char* caption, qint32 slot) {
    return {ikPicture, t(caption), slot};
}

} // namespace

int main(int argc, char** argv) {
    // The program's name, the output path and four pictures make six.
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s OUT.qorlix SUNSET.jpg MOUNTAINS.jpg SEA.jpg FOREST.jpg\n",
                     argv[0]);
        return 2;
    }
    try {
        // The order of the arguments sets the slot numbers: argv[2] becomes slot 0 and argv[5]
        // slot 3. The items below refer to the pictures by these numbers.
        for (int i = 2; i < argc; ++i) {
            Pictures.append(qorlith::Picture::fromFile(QString::fromLocal8Bit(argv[i])));
            PictureInUse.append(true);
        }
    } catch (const qorlith::CoreError& e) {
        // Nothing has been saved yet at this point, so an unreadable picture leaves the output
        // file untouched.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Titles and item lists go together by index: the second title belongs to the second list
    // below, so a section added to one needs its entry in the other.
    SectionTitles = {t("Введение"), t("Горы"), t("Море и лес"), t("Заключение")};
    SectionItems = {
        {header("Добро пожаловать"),
         text("Этот документ — пример для Qorlith Studio.\r\nВ нём четыре раздела: в каждом "
              "есть заголовки, тексты и подписанные картинки.\r\nЩёлкните по подписи, чтобы "
              "открыть картинку."),
         picture("Закат над рекой", 0)},
        {header("Кавказский хребет"),
         text("Вершины покрыты снегом круглый год.\r\nЛучшее время для похода — с июня по "
              "сентябрь."),
         picture("Горный хребет", 1), header("Советы путешественнику"),
         text("1. Возьмите тёплую одежду.\r\n2. Не уходите с тропы.\r\n3. Сообщите о "
              "маршруте друзьям.")},
        {header("Чёрное море"), text("Тёплая вода и песчаные пляжи."), picture("Морской берег", 2),
         header("Летний лес"), text("Сосны, ели и берёзы.\r\nВ августе — грибы и ягоды."),
         picture("Лес в июле", 3)},
        {header("Спасибо за внимание!"),
         text("Документ можно изменить в Qorlith Studio и посмотреть в программе просмотра.")},
    };
    // Only the path is passed, so the global lists must be complete before this call.
    if (!SaveDocument(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
