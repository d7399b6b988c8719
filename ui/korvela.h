#pragma once

#include <QMainWindow>
#include <array>
#include <exception>
#include <functional>
#include <vector>

#include "calc/sample.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class line_D;

// The program's one window: three input groups, the result area, "Execute",
// "Close" and a status bar, all at fixed places. Each button runs one command
// of the calculation core on the window's texts; nothing else happens here.
class TKorvelp : public QMainWindow {
    Q_OBJECT

public:
    explicit TKorvelp(korvela::SampleState& state, QWidget* parent = nullptr);

    // Runs a command; an exception escaping it is shown by ShowException and
    // the window goes on working. Every button goes through here.
    void RunCommand(const std::function<void()>& command);

    // The application's default error box: a critical message box captioned
    // with the application's name, the message ending in a full stop.
    static void ShowException(QWidget* parent, const std::exception& error);

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    // Save and New share their arguments: the state, the substance, its box,
    // its echo label and the result label.
    using EntryCommand = void (*)(korvela::SampleState&, korvela::Species, korvela::TextSlot&,
                                  korvela::TextSlot&, korvela::TextSlot&);
    void runEntry(EntryCommand command, korvela::Species species);
    // The echo label's spoken name: what it is and the committed amount.
    void nameEcho(korvela::Species species);
    // Empties the boxes' descriptions, which carry an empty box's prompt.
    void clearPrompts();
    void bind(QAbstractButton* button, void (TKorvelp::*handler)());
    std::vector<QLabel*> buildHeading(QWidget* client);
    std::vector<QWidget*> buildInputs(QWidget* client, const std::vector<QLabel*>& spokenFormulas);
    void buildResult(QWidget* client);
    void buildStatusBar();

    korvela::SampleState& m_state;

    // Input box (edit1, edit2, edit3) and echo label (Label3, Label4, Label5)
    // of each substance, in substance order.
    std::array<QLineEdit*, 3> m_boxes{};
    std::array<QLabel*, 3> m_echoes{};
    QLineEdit* Edit4 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    line_D* line_D1 = nullptr;
};
