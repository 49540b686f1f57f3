#pragma once

// The survey family: the relay methods on an account's surveys, their SP codes and reply numbers,
// the booking of a phone's reply, and the survey test control. RelayFamilies registers the methods
// and the control; the demo set-up adds its survey and its replies through it.

#include <QString>

struct sqlite3;

namespace yb {

struct TRelayHandlers;
class TServerContext;
class TTestControls;
class TRulesStore;

// The number the gateway of the stand-in server receives on; a survey's reply number is this
// followed by the survey's SP code.
inline constexpr char SurveyServiceNumber[] = "10657001";

// The SP code of a survey (sent with its message) and the number its replies go to.
QString SurveySPCode(qint64 surveyId);
QString SurveyReplyNumber(qint64 surveyId);

// The main account's surveys: YBGetInvestigates, YBInvestigateApply, YBInvestigateModify,
// YBInvestigateFinish, YBInvestigateResult, YBInvestigateGetMobiles.
void RegisterSurveyMethods(TRelayHandlers& handlers, TServerContext& context);

// Adds an open survey of the account with its SP code and reply number; answers its id.
// Runs in the caller's transaction on server.db, whose survey tables must exist.
qint64 AddSurvey(sqlite3* db, qint64 account, const QString& title, const QString& content,
                 double createTime);

// Books a phone's reply to a survey: the reply's trimmed text in lower case is its key.
// Answers false (nothing booked) for a finished survey or an empty reply.
bool RecordSurveyReply(sqlite3* db, qint64 surveyId, const QString& mobile, const QString& text,
                       double replyTime);

// Test control of the survey replies:
//   survey-reply {investigateId | spCode, mobile, text} -> {"recorded": bool}
// spCode may be the survey's SP code or its reply number; an unknown survey is refused.
void RegisterSurveyTestControls(TTestControls& controls, TServerContext& context);

}  // namespace yb
