#include "gui/MainWindow.h"

#include <QCloseEvent>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/Controls.h"
#include "pipeline/Picture.h"

namespace zxreel::gui {

namespace {

// Widths of the fields, in pixels, for what they usually hold.
constexpr int kColourFieldWidth = 48;
constexpr int kLevelFieldWidth = 48;
constexpr int kDelayFieldWidth = 32;
constexpr int kFrameFieldWidth = 60;
constexpr int kWindowFieldWidth = 36;
constexpr int kMaxChrsFieldWidth = 44;
constexpr int kDigitsFieldWidth = 30;

constexpr int kMemoWidth = 170;  // with the standards picture beside it, as wide as a preview

QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* makeImageView(const char* name, int width, int height) {
    auto* view = new QLabel;
    view->setObjectName(name);
    view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    view->setLineWidth(1);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setFixedSize(width + 2, height + 2);
    return view;
}

QPixmap pixmapOf(const Picture& p) {
    // The picture's bytes are blue, green, red per pixel, rows top to bottom.
    const QImage view(p.px.data(), kScreenWidth, kScreenHeight, kRowBytes, QImage::Format_BGR888);
    return QPixmap::fromImage(view);  // a copy: the model goes on changing its picture
}

QLabel* makeStatusLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    // A long count is cut at the window's edge rather than widening the fixed window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<MainForm> form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form_(form ? std::move(form) : std::make_unique<MainForm>()) {
    setObjectName("MainForm");
    setWindowTitle(kWindowCaption);
    buildWidgets();
    buildLayout();
    sync();
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    if (form_->running()) handle([&] { form_->btStartClick(); });
    QWidget::closeEvent(event);
}

template <typename F>
void MainWindow::handle(F&& event) {
    if (syncing_) return;  // a widget updated from the model is not a user event
    event();
    sync();
}

QLineEdit* MainWindow::makeEdit(Edit e, int width) {
    const EditInfo& info = editInfo(e);
    auto* le = new QLineEdit(qs(form_->text(e)));
    le->setObjectName(info.name);
    if (width > 0) le->setFixedWidth(width);
    edits_[static_cast<int>(e)] = le;
    connect(le, &QLineEdit::textChanged, this,
            [this, e](const QString& t) { handle([&] { form_->setText(e, t.toStdString()); }); });
    if (info.event == EditEvent::Path)
        connect(le, &QLineEdit::returnPressed, this, [this, e] { handle([&] { form_->keyDown(e, 13); }); });
    return le;
}

QLabel* MainWindow::makeCaption(Edit e, Qt::Alignment align) {
    auto* label = new QLabel(editInfo(e).caption);
    label->setBuddy(edit(e));
    label->setAlignment(align);
    return label;
}

void MainWindow::buildWidgets() {
    for (Edit e : {Edit::edSat1, Edit::edBri1, Edit::edCon1, Edit::EditR, Edit::EditG, Edit::EditB, Edit::edDith})
        makeEdit(e, kColourFieldWidth);
    for (Edit e : {Edit::edStandartize, Edit::edStErrorLevel, Edit::edBadErrorLevel, Edit::edGoodErrorLevel})
        makeEdit(e, kLevelFieldWidth);
    for (Edit e : {Edit::edBadDelay, Edit::edGoodDelay, Edit::edPixelsDelay}) makeEdit(e, kDelayFieldWidth);
    for (Edit e : {Edit::edFrmb, Edit::edFrme, Edit::edFrmStep}) makeEdit(e, kFrameFieldWidth);
    for (Edit e : {Edit::edXmin, Edit::edXmax, Edit::edYmin, Edit::edYmax}) makeEdit(e, kWindowFieldWidth);
    makeEdit(Edit::edMaxChrs, kMaxChrsFieldWidth);
    makeEdit(Edit::edCifr, kDigitsFieldWidth);
    makeEdit(Edit::edPath, 0);
    makeEdit(Edit::edWAV, 0);
    normalEditPalette_ = edit(Edit::edSat1)->palette();

    // The fields without a caption say what they are when the mouse rests on them.
    edit(Edit::edMaxChrs)->setToolTip("cells per frame (16-colour mode)");
    edit(Edit::edCifr)->setToolTip("digits in the frame numbers of the file names (3 to 6)");
    for (int i = 0; i < kEditCount; ++i) baseToolTips_[i] = edits_[i]->toolTip();

    cb16_ = new QCheckBox(form_->cb16.caption);
    cb16_->setObjectName("cb16");
    connect(cb16_, &QCheckBox::clicked, this, [this](bool on) { handle([&] { form_->cb16Click(on); }); });

    cbVIsual_ = new QCheckBox(form_->cbVIsual.caption);
    cbVIsual_->setObjectName("cbVIsual");
    cbVIsual_->setToolTip("previews: show each converted frame and the byte counts");
    connect(cbVIsual_, &QCheckBox::clicked, this, [this](bool on) { handle([&] { form_->cbVIsualClick(on); }); });

    rgBright_ = new QGroupBox(kBrightCaption);
    rgBright_->setObjectName("rgBright");
    brightButtons_ = new QButtonGroup(this);
    auto* brightLayout = new QVBoxLayout(rgBright_);
    brightLayout->setContentsMargins(8, 4, 8, 6);
    brightLayout->setSpacing(0);
    for (size_t i = 0; i < form_->rgBright.items.size(); ++i) {
        auto* rb = new QRadioButton(qs(form_->rgBright.items[i]));
        rb->setObjectName(QString("rgBright%1").arg(i));
        brightButtons_->addButton(rb, static_cast<int>(i));
        brightLayout->addWidget(rb);
    }
    connect(brightButtons_, &QButtonGroup::idClicked, this,
            [this](int id) { handle([&] { form_->rgBrightClick(id); }); });

    btStart_ = new QPushButton(form_->btStart.caption);
    btStart_->setObjectName("btStart");
    btStop_ = new QPushButton(form_->btStop.caption);
    btStop_->setObjectName("btStop");
    btApplyPath_ = new QPushButton(form_->btApplyPath.caption);
    btApplyPath_->setObjectName("btApplyPath");
    for (QPushButton* b : {btStart_, btStop_, btApplyPath_}) b->setAutoDefault(false);
    // Start and Stop are one handler: it starts when no run is going on and stops otherwise.
    connect(btStart_, &QPushButton::clicked, this, [this] { handle([&] { form_->btStartClick(); }); });
    connect(btStop_, &QPushButton::clicked, this, [this] { handle([&] { form_->btStartClick(); }); });
    connect(btApplyPath_, &QPushButton::clicked, this, [this] { handle([&] { form_->btApplyPathClick(); }); });

    lbFrame_ = makeStatusLabel("lbFrame");
    label1_ = makeStatusLabel("Label1");
    label17_ = makeStatusLabel("Label17");

    image2_ = makeImageView("Image2", kScreenWidth, kScreenHeight);
    image2_->setToolTip("source frame");
    image4_ = makeImageView("Image4", kScreenWidth, kScreenHeight);
    image4_->setToolTip("the player's screen");
    image1_ = makeImageView("Image1", 80, 80);
    image1_->setToolTip("standard characters");

    memo1_ = new QPlainTextEdit;
    memo1_->setObjectName("Memo1");
    memo1_->setReadOnly(true);
    memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo1_->setFixedWidth(kMemoWidth);

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(form_->Timer1.interval);
    connect(timer1_, &QTimer::timeout, this, [this] { handle([&] { form_->Timer1Timer(); }); });
}

void MainWindow::buildLayout() {
    // Colour fields, the middle column between the previews.
    auto* colours = new QGridLayout;
    colours->setHorizontalSpacing(4);
    colours->setVerticalSpacing(4);
    {
        int row = 0;
        for (Edit e : {Edit::edSat1, Edit::edBri1, Edit::edCon1, Edit::EditR, Edit::EditG, Edit::EditB, Edit::edDith}) {
            colours->addWidget(makeCaption(e), row, 0);
            colours->addWidget(edit(e), row, 1);
            ++row;
        }
        colours->setRowStretch(row, 1);
    }

    // Bright and the other settings read afresh for every frame.
    auto* frameSettings = new QVBoxLayout;
    frameSettings->setSpacing(4);
    frameSettings->addWidget(rgBright_);
    frameSettings->addSpacing(2);
    frameSettings->addWidget(cb16_);
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(edit(Edit::edMaxChrs));
        row->addWidget(edit(Edit::edCifr));
        row->addWidget(cbVIsual_);
        row->addStretch(1);
        frameSettings->addLayout(row);
    }
    frameSettings->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(8);
    middle->addLayout(colours);
    middle->addLayout(frameSettings);

    // Frame range, beside the standards picture.
    auto* frameRange = new QGridLayout;
    frameRange->setHorizontalSpacing(4);
    frameRange->setVerticalSpacing(4);
    {
        int row = 0;
        for (Edit e : {Edit::edFrmb, Edit::edFrme, Edit::edFrmStep}) {
            frameRange->addWidget(makeCaption(e), row, 0);
            frameRange->addWidget(edit(e), row, 1);
            ++row;
        }
        frameRange->setRowStretch(row, 1);
    }

    // Refresh fields: error levels, and the ages at which a cell is sent anyway.
    auto* refresh = new QGridLayout;
    refresh->setHorizontalSpacing(4);
    refresh->setVerticalSpacing(4);
    {
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        refresh->addWidget(makeCaption(Edit::edStandartize, right), 0, 0);
        refresh->addWidget(edit(Edit::edStandartize), 0, 1);
        refresh->addWidget(makeCaption(Edit::edStErrorLevel, right), 1, 0);
        refresh->addWidget(edit(Edit::edStErrorLevel), 1, 1);
        refresh->addWidget(makeCaption(Edit::edBadErrorLevel, right), 2, 0);
        refresh->addWidget(edit(Edit::edBadErrorLevel), 2, 1);
        refresh->addWidget(makeCaption(Edit::edBadDelay, right), 2, 3);
        refresh->addWidget(edit(Edit::edBadDelay), 2, 4);
        refresh->addWidget(makeCaption(Edit::edGoodErrorLevel, right), 3, 0);
        refresh->addWidget(edit(Edit::edGoodErrorLevel), 3, 1);
        refresh->addWidget(makeCaption(Edit::edGoodDelay, right), 3, 3);
        refresh->addWidget(edit(Edit::edGoodDelay), 3, 4);
        auto* pixels = new QLabel(kRefreshPixelsCaption);
        pixels->setAlignment(right);
        refresh->addWidget(pixels, 4, 0);
        refresh->addWidget(makeCaption(Edit::edPixelsDelay, right), 4, 3);
        refresh->addWidget(edit(Edit::edPixelsDelay), 4, 4);
        refresh->setColumnMinimumWidth(2, 4);
    }

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    {
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        top->addWidget(image1_, 0, Qt::AlignTop);
        top->addLayout(frameRange);
        top->addStretch(1);
        left->addLayout(top);
    }
    left->addLayout(refresh);
    left->addStretch(1);

    // Conversion window in cells.
    auto* window = new QGridLayout;
    window->setHorizontalSpacing(4);
    window->setVerticalSpacing(4);
    window->addWidget(makeCaption(Edit::edXmin), 0, 0);
    window->addWidget(edit(Edit::edXmin), 0, 1);
    window->addWidget(makeCaption(Edit::edXmax), 0, 3);
    window->addWidget(edit(Edit::edXmax), 0, 4);
    window->addWidget(makeCaption(Edit::edYmin), 1, 0);
    window->addWidget(edit(Edit::edYmin), 1, 1);
    window->addWidget(makeCaption(Edit::edYmax), 1, 3);
    window->addWidget(edit(Edit::edYmax), 1, 4);
    window->setColumnMinimumWidth(2, 8);
    window->setColumnStretch(5, 1);

    // Paths, status lines and the run buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addLayout(window);
    right->addSpacing(8);
    right->addWidget(makeCaption(Edit::edPath));
    right->addWidget(edit(Edit::edPath));
    right->addSpacing(4);
    right->addWidget(makeCaption(Edit::edWAV));
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(edit(Edit::edWAV), 1);
        row->addWidget(btApplyPath_);
        right->addLayout(row);
    }
    right->addSpacing(8);
    right->addWidget(lbFrame_);
    right->addWidget(label1_);
    right->addWidget(label17_);
    right->addStretch(1);
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch(1);
        row->addWidget(btStart_);
        row->addWidget(btStop_);
        right->addLayout(row);
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(image2_, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    grid->addLayout(middle, 0, 2);
    grid->addWidget(image4_, 0, 3, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(memo1_, 1, 0);
    grid->addLayout(left, 1, 1, 1, 2);
    grid->addLayout(right, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // a fixed window, as small as its contents allow

    // Tab goes down each column in the order the eye reads the window.
    QList<QWidget*> order;
    for (Edit e : {Edit::edSat1, Edit::edBri1, Edit::edCon1, Edit::EditR, Edit::EditG, Edit::EditB, Edit::edDith})
        order << edit(e);
    for (QAbstractButton* b : brightButtons_->buttons()) order << b;
    order << cb16_ << edit(Edit::edMaxChrs) << edit(Edit::edCifr) << cbVIsual_;
    for (Edit e : {Edit::edFrmb, Edit::edFrme, Edit::edFrmStep, Edit::edStandartize, Edit::edStErrorLevel,
                   Edit::edBadErrorLevel, Edit::edBadDelay, Edit::edGoodErrorLevel, Edit::edGoodDelay,
                   Edit::edPixelsDelay, Edit::edXmin, Edit::edXmax, Edit::edYmin, Edit::edYmax, Edit::edPath,
                   Edit::edWAV})
        order << edit(e);
    order << btApplyPath_ << btStart_ << btStop_ << memo1_;
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void MainWindow::formCreate() {
    form_->FormCreate();
    sync();
}

void MainWindow::sync() {
    syncing_ = true;
    const MainForm& f = *form_;
    syncEdits();

    cb16_->setChecked(f.cb16.checked);
    cbVIsual_->setChecked(f.cbVIsual.checked);
    if (f.rgBright.itemIndex >= 0 && f.rgBright.itemIndex < static_cast<int>(brightButtons_->buttons().size())) {
        brightButtons_->button(f.rgBright.itemIndex)->setChecked(true);
    } else if (QAbstractButton* checked = brightButtons_->checkedButton()) {
        // No selection: an exclusive group cannot uncheck its last button.
        brightButtons_->setExclusive(false);
        checked->setChecked(false);
        brightButtons_->setExclusive(true);
    }

    btStart_->setEnabled(f.btStart.enabled);
    btStop_->setEnabled(f.btStop.enabled);
    btApplyPath_->setEnabled(f.btApplyPath.enabled);

    auto setLabel = [](QLabel* l, const std::string& text) {
        const QString t = qs(text);
        if (l->text() != t) l->setText(t);
    };
    setLabel(lbFrame_, f.lbFrame.caption);
    setLabel(label1_, f.Label1.caption);
    setLabel(label17_, f.Label17.caption);

    syncPictures();
    syncMemo();

    timer1_->setInterval(f.Timer1.interval);
    if (f.Timer1.enabled && !timer1_->isActive()) timer1_->start();
    else if (!f.Timer1.enabled && timer1_->isActive()) timer1_->stop();

    reportNotices();
    syncing_ = false;
}

void MainWindow::syncEdits() {
    for (int i = 0; i < kEditCount; ++i) {
        const EditField& field = form_->edits[i];
        QLineEdit* le = edits_[i];
        const QString text = qs(field.text);
        if (le->text() != text) {
            const QSignalBlocker blocker(le);
            const int cursor = le->cursorPosition();
            le->setText(text);
            le->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
        }
        QPalette pal = normalEditPalette_;
        QString tip = baseToolTips_[i];
        if (field.rejected) {
            pal.setColor(QPalette::Text, kRejectedTextColour);
            tip += QString(tip.isEmpty() ? "" : "\n") + "not a valid value: the last valid one stays in force";
        }
        if (le->palette() != pal) le->setPalette(pal);
        if (le->toolTip() != tip) le->setToolTip(tip);
    }
}

void MainWindow::syncPictures() {
    const MainForm& f = *form_;
    if (f.image2Version != shownImage2_) {
        image2_->setPixmap(pixmapOf(f.image2Picture));
        shownImage2_ = f.image2Version;
    }
    if (f.image4Version != shownImage4_ || f.image4HasPicture != shownImage4Picture_) {
        if (f.image4HasPicture) image4_->setPixmap(pixmapOf(f.image4Picture));
        else image4_->clear();
        shownImage4_ = f.image4Version;
        shownImage4Picture_ = f.image4HasPicture;
    }
    if (f.image1Version != shownImage1_) {
        if (f.image1Picture.isNull()) image1_->clear();
        else image1_->setPixmap(QPixmap::fromImage(f.image1Picture));  // top-left part, unscaled
        shownImage1_ = f.image1Version;
    }
}

void MainWindow::syncMemo() {
    const Memo& m = form_->Memo1;
    if (m.generation != shownMemoGeneration_ || m.lines.size() < shownMemoLines_) {
        memo1_->clear();
        shownMemoLines_ = 0;
        shownMemoGeneration_ = m.generation;
    }
    for (; shownMemoLines_ < m.lines.size(); ++shownMemoLines_)
        memo1_->appendPlainText(qs(m.lines[shownMemoLines_]));
}

void MainWindow::reportNotices() {
    // The report pane has the text already; a terminal that started the
    // program gets it too, as the batch converter gives it.
    const auto& notices = form_->notices;
    if (notices.size() < reportedNotices_) reportedNotices_ = 0;
    for (; reportedNotices_ < notices.size(); ++reportedNotices_) {
        const Notice& n = notices[reportedNotices_];
        std::fprintf(stderr, "zxreel: %s%s\n", n.kind == Notice::Error ? "error: " : "warning: ", n.text.c_str());
    }
}

}  // namespace zxreel::gui
