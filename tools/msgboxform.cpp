/*
 * Builds the small topmost message window: a title label, an information icon beside the
 * word-wrapped message in Label1, and a centred close button whose Click unloads the form. A
 * vertical layout holds the title, one horizontal row with icon and message, and the button. The
 * window starts at 320 by 130 and later grows only in height, when a caption change leaves the
 * message too little room.
 */
#include "tools/msgboxform.h"
#include "platform/settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

using namespace platform;

CMsgBoxForm::CMsgBoxForm()
{
    setObjectName(QStringLiteral("MsgBoxForm"));
    setCaption(ProgramTitle());
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("信息"));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("欢迎使用奎维拉"));
    Label1->setWordWrap(true);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("关闭"), this);
    connect(Command1, &VbCommandButton::Click, this, [this] { Unload(); });

    auto* v = new QVBoxLayout(this);
    v->addWidget(Label2);
    auto* h = new QHBoxLayout;
    h->addWidget(Picture1);
    // Stretch factor 1 gives the message all the spare width beside the fixed-size icon.
    h->addWidget(Label1, 1);
    v->addLayout(h);
    v->addWidget(Command1, 0, Qt::AlignHCenter);
    resize(320, 130);
    // A message longer than the window has lines for makes it taller, so
    // that its last lines are not cut off; it keeps its width.
    connect(Label1, &VbLabel::CaptionChanged, this, [this] {
        const int needed = heightForWidth(width());
        if (needed > height()) resize(width(), needed);
    });
}

void CMsgBoxForm::Form_Load() { setTopmost(true); }
