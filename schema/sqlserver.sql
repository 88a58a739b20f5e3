-- Main database. Types are written as tokens that ./generate turns into each engine's own.
-- Money is double precision on every engine, so a value comes back unchanged through a double.

create table t_fkb (
  iid int identity(1,1) primary key,
  tjkh nvarchar(50) not null,
  kbh nvarchar(50),
  xm nvarchar(50),
  sfzh nvarchar(30),
  lxdh nvarchar(50),
  xb nvarchar(10),
  nl nvarchar(10),
  bkrq date,
  dwmc nvarchar(100),
  bzsm nvarchar(200),
  lb nvarchar(10),
  zczje float(53) not null default 0,
  zxhje float(53) not null default 0,
  ye float(53) not null default 0
);
create unique index ux_t_fkb_tjkh on t_fkb (tjkh);
create index ix_t_fkb_kbh on t_fkb (kbh);

create table t_kwhb (
  iid int identity(1,1) primary key,
  tjkh nvarchar(50),
  kbh nvarchar(50)
);
create index ix_t_kwhb_tjkh on t_kwhb (tjkh);
create index ix_t_kwhb_kbh on t_kwhb (kbh);

create table t_czb (
  iid int identity(1,1) primary key,
  tjkh nvarchar(50),
  kbh nvarchar(50),
  xm nvarchar(50),
  lxdh nvarchar(50),
  czrq date,
  kyye float(53),
  czje float(53),
  kxye float(53),
  czy nvarchar(20),
  bzsm nvarchar(200)
);
create index ix_t_czb_czrq on t_czb (czrq);
create index ix_t_czb_tjkh on t_czb (tjkh);

create table t_xhhzb (
  iid int identity(1,1) primary key,
  djh nvarchar(30) not null,
  drq date,
  tjkh nvarchar(50),
  kbh nvarchar(50),
  xm nvarchar(50),
  xb nvarchar(10),
  nl nvarchar(10),
  lxdh nvarchar(50),
  dwmc nvarchar(100),
  ysxm nvarchar(50),
  bzsm nvarchar(200),
  zje float(53),
  jyje float(53),
  kzkkje float(53),
  kxje float(53),
  xjje float(53),
  zlje float(53),
  czy nvarchar(20)
);
create unique index ux_t_xhhzb_djh on t_xhhzb (djh);
create index ix_t_xhhzb_drq on t_xhhzb (drq);
create index ix_t_xhhzb_tjkh on t_xhhzb (tjkh);

create table t_xhmxb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  drq date,
  tjkh nvarchar(50),
  kbh nvarchar(50),
  xm nvarchar(50),
  lxdh nvarchar(50),
  xb nvarchar(10),
  nl nvarchar(10),
  dwmc nvarchar(100),
  ysxm nvarchar(50),
  xmmc nvarchar(100),
  sl float(53),
  dj float(53),
  je float(53),
  czy nvarchar(20),
  zdjh nvarchar(40)
);
create index ix_t_xhmxb_djh on t_xhmxb (djh);
create index ix_t_xhmxb_drq on t_xhmxb (drq);

create table t_jcxmb (
  iid int identity(1,1) primary key,
  tjmc nvarchar(100),
  pyzjh nvarchar(100),
  je float(53),
  lb nvarchar(10),
  bzsm nvarchar(200),
  sfxz bit
);
create index ix_t_jcxmb_tjmc on t_jcxmb (tjmc);
create index ix_t_jcxmb_pyzjh on t_jcxmb (pyzjh);

create table t_tchzb (
  iid int identity(1,1) primary key,
  tcmc nvarchar(100),
  tcje float(53),
  bzsm nvarchar(200)
);
create index ix_t_tchzb_tcmc on t_tchzb (tcmc);

create table t_tcmxb (
  iid int identity(1,1) primary key,
  tcmc nvarchar(100),
  xmmc nvarchar(100),
  dj float(53)
);
create index ix_t_tcmxb_tcmc on t_tcmxb (tcmc);

create table jf_ygb (
  iid int identity(1,1) primary key,
  ygxm nvarchar(50),
  pyzjh nvarchar(50),
  lxdh nvarchar(50),
  bzsm nvarchar(200)
);
create index ix_jf_ygb_ygxm on jf_ygb (ygxm);

-- pd holds a password hash (libsodium's crypto_pwhash_str is at most 128 bytes).
create table userk (
  dm nvarchar(7) not null primary key,
  loginuser nvarchar(10),
  pd nvarchar(128),
  grant1 nvarchar(50),
  userid nvarchar(3),
  yfjejx decimal(19,4)
);

create table yhqxb (
  iid int identity(1,1) primary key,
  loginuser nvarchar(20),
  funcename nvarchar(50),
  funccname nvarchar(50)
);
create index ix_yhqxb_loginuser on yhqxb (loginuser);

create table fcd (
  iid int identity(1,1) primary key,
  ownerename nvarchar(20),
  ownercname nvarchar(50)
);

create table scd (
  iid int identity(1,1) primary key,
  ownerename nvarchar(20),
  funcename nvarchar(50),
  funccname nvarchar(50)
);
create index ix_scd_ownerename on scd (ownerename);

create table s_sfhzb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  drq date,
  xqmc nvarchar(50),
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  xsbh nvarchar(50),
  xsxm nvarchar(50),
  lxdh nvarchar(50),
  zdj float(53),
  zyhje float(53),
  zyhhje float(53),
  zysfje float(53),
  zwsfje float(53),
  skr nvarchar(20),
  kpr nvarchar(20),
  bzsm nvarchar(200),
  sfrq date,
  sfxz bit,
  djlx nvarchar(20),
  zdjh nvarchar(40)
);
create index ix_s_sfhzb_djh on s_sfhzb (djh);
create index ix_s_sfhzb_drq on s_sfhzb (drq);

create table s_sfmxb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  drq date,
  xqmc nvarchar(50),
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  xsbh nvarchar(50),
  xsxm nvarchar(50),
  lxdh nvarchar(50),
  xmmc nvarchar(100),
  dj float(53),
  yhje float(53),
  yhhje float(53),
  ysfje float(53),
  wsfje float(53),
  skr nvarchar(20),
  kpr nvarchar(20),
  bzsm nvarchar(200),
  sfrq date,
  sfxz bit,
  zdjh nvarchar(40)
);
create index ix_s_sfmxb_djh on s_sfmxb (djh);

create table s_fzb (
  iid int identity(1,1) primary key,
  bz nvarchar(20),
  nr nvarchar(100)
);
create index ix_s_fzb_bz on s_fzb (bz);

create table s_bjsfxmb (
  iid int identity(1,1) primary key,
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  xmmc nvarchar(100),
  dj float(53)
);
create index ix_s_bjsfxmb_class on s_bjsfxmb (xxmc, njmc, bjmc);

create table x_hkb (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null,
  sgdh nvarchar(30),
  qkdh nvarchar(30),
  zy nvarchar(255),
  hkje float(53),
  djrq date,
  czy nvarchar(20),
  lxdh nvarchar(50),
  xsxm nvarchar(50),
  xsbh nvarchar(50),
  bz nvarchar(2000),
  skr nvarchar(20)
);
create unique index ux_x_hkb_zddh on x_hkb (zddh);
create index ix_x_hkb_qkdh on x_hkb (qkdh);

-- Every repayment number ever given, kept after a reversal so that no number is given twice.
create table x_hkdh (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null
);
create unique index ux_x_hkdh_zddh on x_hkdh (zddh);

-- What each stored repayment paid on each line, so that its reversal gives back exactly that.
create table x_hkmx (
  iid int identity(1,1) primary key,
  zddh nvarchar(30) not null,
  mxid integer not null,
  je float(53)
);
create index ix_x_hkmx_zddh on x_hkmx (zddh);

create table x_zyb (
  iid int identity(1,1) primary key,
  zymc nvarchar(255)
);
create index ix_x_zyb_zymc on x_zyb (zymc);

-- Tables that only the system initialisation empties.
create table t_gsb (
  iid int identity(1,1) primary key,
  mc nvarchar(100),
  bzsm nvarchar(200)
);

create table t_jgsb (
  iid int identity(1,1) primary key,
  mc nvarchar(100),
  bzsm nvarchar(200)
);

create table jf_xhgmb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  xmmc nvarchar(100),
  je float(53)
);

create table x_tkb (
  iid int identity(1,1) primary key,
  djh nvarchar(30),
  tkje float(53),
  tkrq date
);

create table s_xsb (
  iid int identity(1,1) primary key,
  xsbh nvarchar(50),
  xsxm nvarchar(50),
  xxmc nvarchar(100),
  njmc nvarchar(50),
  bjmc nvarchar(50),
  lxdh nvarchar(50)
);

-- The number of the last upgrade step (schema/upgrade/<engine>/NNN-*.sql) this database has
-- had. A database made from this file is current: when a step is added, this file gets its
-- change too and the number here goes up with it.
create table schema_version (
  version integer not null
);
insert into schema_version (version) values (3);
