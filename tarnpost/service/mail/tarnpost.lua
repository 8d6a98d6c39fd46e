-- rspamd rule of tarnpost-dienst: From rewriting for forwarded mail that
-- would fail DMARC at the destination.
--
-- A forwarded mail keeps its body and signed headers, so a sender's DKIM
-- signature still verifies at the destination and DMARC passes there. A
-- sender that passes DMARC here by SPF alone loses that on the way (the
-- destination sees this machine's address); with p=reject or p=quarantine
-- the destination would then refuse the mail. For those senders, as mailing
-- lists do, the mail gets a From on the forwarding address, which this
-- machine's DKIM signature and SPF cover, and the original sender stays
-- visible in the display name and in Reply-To (and X-Original-From).
--
-- Mail that fails DMARC here already is left alone: rewriting it would
-- launder a forged sender.

local rspamd_logger = require "rspamd_logger"
local rspamd_util = require "rspamd_util"
local lua_mime = require "lua_mime"
local lua_maps = require "lua_maps"

local N = 'tarnpost'
local domains_file = debug.getinfo(1, 'S').source:match('^@(.*/)') .. 'tarnpost-domains.map'
local our_domains = lua_maps.map_add_from_ucl(domains_file, 'set',
    'domains of tarnpost-dienst whose mail is forwarded')

local function organisational(domain)
  return rspamd_util.get_tld(domain:lower()) or domain:lower()
end

-- The first envelope recipient at one of our domains.
local function forwarding_address(task)
  for _, rcpt in ipairs(task:get_recipients('smtp') or {}) do
    if rcpt.domain and our_domains and our_domains:get_key(rcpt.domain:lower()) then
      return rcpt
    end
  end
  return nil
end

-- Whether DMARC passes here with a policy that would reject or quarantine.
local function strict_pass(task)
  local allow = task:get_symbol('DMARC_POLICY_ALLOW')
  if not allow then
    return false
  end
  for _, option in ipairs(allow[1].options or {}) do
    if option == 'reject' or option == 'quarantine' then
      return true
    end
  end
  return false
end

-- Whether a valid DKIM signature aligned with the From domain came along.
local function aligned_dkim(task, from_domain)
  local dkim = task:get_symbol('R_DKIM_ALLOW')
  if not dkim then
    return false
  end
  local wanted = organisational(from_domain)
  for _, option in ipairs(dkim[1].options or {}) do
    local domain = option:match('^([^:]+)')
    if domain and organisational(domain) == wanted then
      return true
    end
  end
  return false
end

local function rewrite_from(task)
  local rcpt = forwarding_address(task)
  if not rcpt then
    return
  end
  local from = (task:get_from('mime') or {})[1]
  if not from or not from.domain or from.domain == '' then
    return
  end
  if not strict_pass(task) or aligned_dkim(task, from.domain) then
    return
  end
  local shown = (from.name and from.name ~= '') and from.name or from.addr
  local new_from = rspamd_util.fold_header('From',
      rspamd_util.mime_header_encode(string.format('"%s via Tarnpost" <%s>',
          (shown:gsub('"', '')), rcpt.addr)), task:get_newlines_type())
  local original = rspamd_util.fold_header('X-Original-From',
      rspamd_util.mime_header_encode(string.format('%s <%s>', from.name or '', from.addr)),
      task:get_newlines_type())
  local reply_to = from.addr
  local remove = { ['From'] = 0 }
  if task:has_header('Reply-To') then
    local existing = task:get_header_full('Reply-To')[1]
    if existing and existing.value then
      reply_to = existing.value
    end
    remove['Reply-To'] = 0
  end
  lua_mime.modify_headers(task, {
    remove = remove,
    add = {
      ['From'] = { order = 1, value = new_from },
      ['Reply-To'] = { order = 1, value = reply_to },
      ['X-Original-From'] = { order = 1, value = original },
    },
  })
  rspamd_logger.infox(task, 'From von %s auf %s umgeschrieben', from.addr, rcpt.addr)
  task:insert_result('TARNPOST_FROM_REWRITTEN', 1.0, from.addr)
end

rspamd_config:register_symbol({
  name = 'TARNPOST_FROM_REWRITTEN',
  type = 'normal',
  flags = 'nostat',
  score = 0.0,
  group = 'policies',
  callback = rewrite_from,
})
rspamd_config:register_dependency('TARNPOST_FROM_REWRITTEN', 'DMARC_CHECK')
rspamd_config:register_dependency('DKIM_SIGNED', 'TARNPOST_FROM_REWRITTEN')
rspamd_config:register_dependency('ARC_SIGNED', 'TARNPOST_FROM_REWRITTEN')
rspamd_logger.infox(rspamd_config, '%s: From rewriting for forwarded mail enabled', N)
