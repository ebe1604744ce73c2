#pragma once

#include "messaging/PendingListWindow.h"

// "未送信メッセージ一覧": the scheduled messages waiting in "TIM", also those
// whose dispatch failed. Dispatch goes on while it is open (a run and the
// window's acts on a file take turns on the one thread): the list follows
// the folder. A deletion recomputes the earliest send time.
class frmUnsent : public PendingListWindow
{
    Q_OBJECT

public:
    frmUnsent(AppContext& ctx, MainHost& main);

protected:
    QList<PendingLists::Entry> entries() const override;
    QString folder() const override;
    QString lookCaption(const PendingLists::Entry& e) const override;
    int removeEntry(const PendingLists::Entry& e) override;
    void afterDelete(bool gone) override;
};
