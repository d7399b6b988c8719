#include "ui/korvela.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <string>
#include <vector>

#include "calc/execute.h"
#include "controls/line1.h"
#include "ui/accessibility.h"

using korvela::Species;

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kBlue(0x00, 0x00, 0xff);
const QColor kPurple(0x80, 0x00, 0x80);
const QColor kRed(0xff, 0x00, 0x00);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kAqua(0x00, 0xff, 0xff);

// The design's faces. Times New Roman and Arial are asked for by name and
// resolve through fontconfig to their metric-compatible Liberation faces; MS
// Sans Serif and Small Fonts, bitmap faces of Windows, become Arial, the
// nearest face found everywhere. Asking for names that do not exist would
// also cost a fontconfig fallback search each at start-up.
enum class Face { TimesNewRoman, Arial, MsSansSerif, SmallFonts };

QFont DesignFont(Face face, int pixels, bool bold = false, bool italic = false) {
    QFont font(face == Face::TimesNewRoman ? QStringLiteral("Times New Roman")
                                           : QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The light grey face and black text of the desktops the design's colours
// were chosen on. Navy keeps 13.9:1 against it and the purple note 8.2:1; on
// a dark theme's face they would drop to about 1.2:1.
const QColor kButtonFace(0xef, 0xef, 0xef);

void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// A label that sizes itself to its text and fills its area with the window's
// background.
template <typename Label = QLabel>
Label* MakeLabel(QWidget* parent, const char* name, int x, int y, const QString& text,
                 const QFont& font, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setAutoFillBackground(true);
    if (color.isValid()) {
        SetColor(label, QPalette::WindowText, color);
    }
    label->move(x, y);
    label->adjustSize();
    return label;
}

QFrame* MakeBevel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(geometry);
    return bevel;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, const QRect& geometry, int pixels,
                   const QColor& textColor, const QString& accessibleName) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setFont(DesignFont(Face::Arial, pixels, true));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kAqua);
    palette.setColor(QPalette::Text, textColor);
    box->setPalette(palette);
    box->setGeometry(geometry);
    box->setAccessibleName(accessibleName);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text, const QFont& font, const QColor& textColor) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(font);
    SetColor(button, QPalette::ButtonText, textColor);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// A picture whose bottom-left pixel's colour is see-through, as on the
// picture buttons.
QPixmap TransparentPicture(const QString& path) {
    QPixmap picture(path);
    const QColor key = picture.toImage().pixelColor(0, picture.height() - 1);
    picture.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
    return picture;
}

void SetPicture(QPushButton* button, const QString& path) {
    const QPixmap picture = TransparentPicture(path);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
}

// The window's texts as the calculation core sees them.
class BoxText final : public korvela::TextSlot {
public:
    explicit BoxText(QLineEdit* box) : m_box(box) {}
    std::string text() const override { return m_box->text().toStdString(); }
    void setText(std::string_view text) override {
        m_box->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }

private:
    QLineEdit* m_box;
};

// A label as a text slot. A status label (the result label) is announced to
// assistive technology on every write, even of the same text, so that a
// second refusal is heard like the first.
class LabelText final : public korvela::TextSlot {
public:
    enum class Kind { Plain, Status };
    explicit LabelText(QLabel* label, Kind kind = Kind::Plain) : m_label(label), m_kind(kind) {}
    std::string text() const override { return m_label->text().toStdString(); }
    void setText(std::string_view text) override {
        m_label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        m_label->setToolTip(QString());
        m_label->adjustSize();
        if (m_kind == Kind::Status) {
            korvela::ui::AnnounceNameChange(m_label);
        }
    }

private:
    QLabel* m_label;
    Kind m_kind;
};

std::size_t Index(Species s) {
    return static_cast<std::size_t>(s);
}

struct LabelDesign {
    const char* name;
    QPoint at;
    const char* text;
    QColor color;
    // What a screen reader says for the whole formula; set on its first piece
    // only, and the other pieces are not spoken at all.
    const char* spoken;
};

// The formulas over the input boxes, each character group a label of its own
// with the digits set a few pixels lower to read as subscripts.
// clang-format off
const LabelDesign kFormulaLabels[] = {
    {"Label8", {46, 59}, "NH", kNavy, "NH3, ppb"},   {"Label9", {70, 62}, "3", kNavy, nullptr},
    {"Label10", {85, 59}, ", ppb", kNavy, nullptr},  {"Label7", {39, 117}, "N", kGreen, "N2H4, ppb"},
    {"Label13", {52, 122}, "2", kGreen, nullptr},    {"Label14", {59, 117}, "H", kGreen, nullptr},
    {"Label15", {72, 122}, "4", kGreen, nullptr},    {"Label16", {83, 115}, ", ppb", kGreen, nullptr},
    {"Label17", {46, 176}, "CO", kBlue, "CO2, ppb"}, {"Label18", {70, 179}, "2", kBlue, nullptr},
    {"Label19", {85, 176}, ", ppb", kBlue, nullptr},
};
// clang-format on

struct ButtonDesign {
    const char* name;
    QRect rect;
    void (TKorvelp::*click)();
};

// One input group per substance, in substance order: a box in a sunken frame,
// its Save and New buttons and the label that echoes the committed amount.
struct InputGroupDesign {
    const char* formula;  // as screen readers say it
    const char* bevel;
    QRect bevelRect;
    const char* box;
    QRect boxRect;
    QColor color;
    const char* accessibleName;
    ButtonDesign save;
    ButtonDesign reset;
    const char* echo;
    QPoint echoAt;
};

// clang-format off
const std::array<InputGroupDesign, 3> kInputGroups{{
    {"NH3", "Bevel2", {24, 76, 103, 25}, "edit1", {26, 78, 98, 21}, kNavy, "NH3, ppb",
     {"Button1", {126, 74, 60, 20}, &TKorvelp::Button1Click},
     {"Button2", {126, 91, 60, 20}, &TKorvelp::Button2Click}, "Label3", {33, 101}},
    {"N2H4", "Bevel3", {24, 134, 103, 25}, "edit2", {26, 137, 98, 21}, kMaroon, "N2H4, ppb",
     {"Button3", {126, 130, 60, 20}, &TKorvelp::Button3Click},
     {"Button4", {126, 150, 60, 20}, &TKorvelp::Button4Click}, "Label4", {33, 158}},
    {"CO2", "Bevel4", {24, 192, 103, 25}, "edit3", {26, 195, 98, 21}, kPurple, "CO2, ppb",
     {"Button5", {126, 189, 60, 20}, &TKorvelp::Button5Click},
     {"Button6", {126, 208, 60, 20}, &TKorvelp::Button6Click}, "Label5", {33, 216}},
}};
// clang-format on

}  // namespace

TKorvelp::TKorvelp(korvela::SampleState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_state(state) {
    korvela::ui::InstallAccessibility();
    setObjectName(QStringLiteral("Korvelp"));
    setWindowTitle(QStringLiteral(" Demo of Ammonia, Hidrazine & Oxygen Dioxide"));
    setFont(DesignFont(Face::MsSansSerif, 11));
    // The design's colours need the light face whatever the desktop's theme.
    // Set before any control exists, so that every one inherits it; message
    // boxes are windows of their own and keep the desktop's palette.
    setPalette(QPalette(kButtonFace));

    auto* client = new QWidget(this);
    setCentralWidget(client);
    // Keyboard order: the three boxes, the Save and New buttons, then Execute,
    // Close and the pH box.
    std::vector<QWidget*> tabOrder = buildInputs(client, buildHeading(client));
    buildResult(client);
    buildStatusBar();

    tabOrder.insert(tabOrder.end(), {BitBtn1, BitBtn2, Edit4});
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    bind(BitBtn1, &TKorvelp::BitBtn1Click);
    bind(BitBtn2, &TKorvelp::BitBtn2Click);

    move(124, 96);
    resize(453, 284);
    m_boxes[0]->setFocus();
}

// The title and the formulas over the boxes; the spoken ones, which name the
// boxes, in the boxes' order.
std::vector<QLabel*> TKorvelp::buildHeading(QWidget* client) {
    const QFont title = DesignFont(Face::TimesNewRoman, 13, true, true);
    const QFont formula = DesignFont(Face::TimesNewRoman, 15, true);
    MakeLabel(client, "Label11", 108, 7,
              QStringLiteral("pH of solution in  which  presents  together"), title, kMaroon,
              Qt::AlignHCenter);
    MakeLabel(client, "Label12", 104, 24, QStringLiteral("Ammonia , Hidrazine and Carbon Dioxide"),
              title, kMaroon, Qt::AlignHCenter);

    std::vector<QLabel*> spokenFormulas;
    for (const LabelDesign& glyph : kFormulaLabels) {
        QLabel* label = MakeLabel(client, glyph.name, glyph.at.x(), glyph.at.y(),
                                  QString::fromLatin1(glyph.text), formula, glyph.color);
        if (glyph.spoken != nullptr) {
            label->setAccessibleName(QString::fromLatin1(glyph.spoken));
            spokenFormulas.push_back(label);
        } else {
            label->setProperty(korvela::ui::kAccessibleHidden, true);
        }
    }
    return spokenFormulas;
}

// Each substance's box with its Save and New buttons, in keyboard order.
std::vector<QWidget*> TKorvelp::buildInputs(QWidget* client,
                                            const std::vector<QLabel*>& spokenFormulas) {
    const QFont buttonFont = DesignFont(Face::TimesNewRoman, 13, true);
    std::vector<QWidget*> tabOrder(m_boxes.size());
    // The captions say "Save" and "New"; the spoken names add the substance.
    auto addButton = [&](const ButtonDesign& design, const QString& caption,
                         const QString& formulaName) {
        QPushButton* button =
            MakeButton(client, design.name, design.rect, caption, buttonFont, kBlack);
        button->setAccessibleName(caption + QLatin1Char(' ') + formulaName);
        bind(button, design.click);
        tabOrder.push_back(button);
    };
    for (std::size_t i = 0; i < kInputGroups.size(); ++i) {
        const InputGroupDesign& group = kInputGroups[i];
        // The frame first, so that the box stands in front of it.
        MakeBevel(client, group.bevel, group.bevelRect);
        m_boxes[i] = MakeBox(client, group.box, group.boxRect, 13, group.color,
                             QString::fromLatin1(group.accessibleName));
        spokenFormulas[i]->setBuddy(m_boxes[i]);
        tabOrder[i] = m_boxes[i];
        const QString formulaName = QString::fromLatin1(group.formula);
        addButton(group.save, QStringLiteral("Save"), formulaName);
        addButton(group.reset, QStringLiteral("New"), formulaName);
        m_echoes[i] = MakeLabel(client, group.echo, group.echoAt.x(), group.echoAt.y(), QString(),
                                font(), QColor());
        nameEcho(static_cast<Species>(i));
    }
    return tabOrder;
}

// The result line, the pH box, Execute and Close.
void TKorvelp::buildResult(QWidget* client) {
    const QFont buttonFont = DesignFont(Face::TimesNewRoman, 13, true);
    // The result label carries each command's message: a status message to
    // assistive technology, announced whenever a command writes it.
    Label6 = MakeLabel<korvela::ui::StatusLabel>(client, "Label6", 192, 71,
                                                 QStringLiteral("Result ="), buttonFont, kBlack);
    auto* Image2 = new QLabel(client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/arrow.png")));
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setGeometry(200, 90, 41, 21);
    MakeBevel(client, "Bevel1", QRect(316, 70, 129, 35));
    Edit4 = MakeBox(client, "Edit4", QRect(320, 74, 121, 27), 16, kRed, QStringLiteral("pH"));

    line_D1 = new line_D(client);
    line_D1->setObjectName(QStringLiteral("line_D1"));
    line_D1->setCaption(QStringLiteral("line_D1"));
    line_D1->setGeometry(199, 115, 250, 4);

    BitBtn1 = MakeButton(client, "BitBtn1", QRect(245, 128, 138, 45), QStringLiteral("Execute"),
                         buttonFont, kBlue);
    SetPicture(BitBtn1, QStringLiteral(":/pictures/computer.png"));
    BitBtn2 = MakeButton(client, "BitBtn2", QRect(332, 210, 119, 39), QStringLiteral("Close"),
                         DesignFont(Face::Arial, 16, true), kRed);
    SetPicture(BitBtn2, QStringLiteral(":/pictures/door.png"));

    MakeLabel(client, "Label21", 13, 240, QStringLiteral("accuracy of reading is near 5 %"),
              DesignFont(Face::SmallFonts, 7, true, true), kPurple);
}

void TKorvelp::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(31);
    bar->setSizeGripEnabled(true);
    // The panels are placed by hand, side by side from the left edge: the
    // status bar's own layout would indent the first by 2 pixels and set 6
    // between them.
    const std::pair<int, QString> panels[] = {
        {150, QStringLiteral("korvela@example.org")},
        {250, QStringLiteral("Demonstration Program")},
    };
    int left = 0;
    for (const auto& [width, text] : panels) {
        auto* panel = new QLabel(text, bar);
        panel->setAlignment(Qt::AlignCenter);
        panel->setGeometry(left, 0, width, bar->height());
        left += width;
    }
}

void TKorvelp::bind(QAbstractButton* button, void (TKorvelp::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
}

void TKorvelp::RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowException(this, error);
    }
}

void TKorvelp::ShowException(QWidget* parent, const std::exception& error) {
    QString message = QString::fromUtf8(error.what());
    if (!message.endsWith(QLatin1Char('.'))) {
        message += QLatin1Char('.');
    }
    QMessageBox::critical(parent, QCoreApplication::applicationName(), message);
}

void TKorvelp::runEntry(EntryCommand command, Species species) {
    clearPrompts();
    BoxText box(m_boxes[Index(species)]);
    LabelText echo(m_echoes[Index(species)]);
    LabelText result(Label6, LabelText::Kind::Status);
    command(m_state, species, box, echo, result);
    nameEcho(species);
}

void TKorvelp::nameEcho(Species species) {
    const QString amount = m_echoes[Index(species)]->text().trimmed();
    m_echoes[Index(species)]->setAccessibleName(
        QString::fromLatin1(kInputGroups[Index(species)].formula) +
        QStringLiteral(" saved, ppb: ") + (amount.isEmpty() ? QStringLiteral("none") : amount));
}

void TKorvelp::clearPrompts() {
    for (QLineEdit* box : m_boxes) {
        box->setAccessibleDescription(QString());
    }
}

void TKorvelp::Button1Click() {
    runEntry(korvela::SaveSpecies, Species::NH3);
}
void TKorvelp::Button2Click() {
    runEntry(korvela::ResetSpecies, Species::NH3);
}
void TKorvelp::Button3Click() {
    runEntry(korvela::SaveSpecies, Species::N2H4);
}
void TKorvelp::Button4Click() {
    runEntry(korvela::ResetSpecies, Species::N2H4);
}
void TKorvelp::Button5Click() {
    runEntry(korvela::SaveSpecies, Species::CO2);
}
void TKorvelp::Button6Click() {
    runEntry(korvela::ResetSpecies, Species::CO2);
}

void TKorvelp::BitBtn1Click() {
    const BoxText nh3(m_boxes[Index(Species::NH3)]);
    const BoxText n2h4(m_boxes[Index(Species::N2H4)]);
    const BoxText co2(m_boxes[Index(Species::CO2)]);
    LabelText result(Label6, LabelText::Kind::Status);
    BoxText ph(Edit4);
    clearPrompts();
    const auto empty = korvela::ExecuteCalculation(m_state, nh3, n2h4, co2, result, ph);
    if (empty) {
        // The result label says only that data is missing; its tool tip and
        // the focus tell which box to fill, and the box's description tells a
        // screen reader, which reads it as the focus arrives.
        const QString prompt = QString::fromUtf8(korvela::Info(*empty).emptyPrompt);
        QLineEdit* box = m_boxes[Index(*empty)];
        box->setAccessibleDescription(QString(prompt).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        box->setFocus();
        Label6->setToolTip(QString(prompt).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    }
}

void TKorvelp::BitBtn2Click() {
    close();
}
