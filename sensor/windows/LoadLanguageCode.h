#pragma once

class SendProjFrm;

// The captions of the send dialog in a language: 1 English, 0 Chinese, others change nothing.
void LoadLanguageSendProj(SendProjFrm& form, int language);
